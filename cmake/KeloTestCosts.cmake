# The tests that take long, so that ctest -j starts them first and the run does not end on one
# of them while the other cores idle. A cost is the longest test's seconds in the release tree
# (ctest -j8 on 8 busy cores); only their order counts. Once a tree has run, ctest orders by the
# times it measured instead.
#   kelo_test_cost(OUT NAME): OUT is NAME's cost, or empty when NAME is not long. NAME is a test,
#   or a test program whose every test gets the cost.
function(kelo_test_cost out name)
  set(costs
    break_shaders_sample 40
    pair_sweep_gl_test 35
    stop_sweep_gl_test 90
    take_back_gl_test 20
    chain_part_sweep_gl_test 14
    kelo_render_beauty_gl21 8.1
    face_effects_orientation_gl_test 7.5
    script_budget_gl_test 6.1
    script_memory_limit_gl_test 4.2
    item_out_of_memory_gl_test 4.9
    new_refusal_sweep_gl_test 4.7
    script_refusal_sweep_gl_test 3.0
    example_hosts 5.5
    kelo_render_arguments 5.9
    kelo_tools_item_logs 5.6
    prototype_accessors_gl_test 5.4
    beauty_stage_regions_gl_test 5.3
    item_budget_gl_test 4.7
    golden_images 3.9
    avatar_example_gl_test 3.1
    avatar_body_motion_gl_test 3.1
    item_gl_lifetime_gl_test 3.0
    beauty_stages_warm_alloc_gl_test 2.9
    makeup_filter_warm_alloc_gl_test 2.8
    avatar_behaviour_gl_test 2.7
    installed_consumer 2.7
    warm_frame_alloc_gl_test 2.5
    beauty_frame_entries_gl_test 2.4
    avatar_behaviour_core_gl_test 2.4
    gaussian_blur_pass_gl_test 2.3
    include_floors 2.2
    yuv420_direct_draw_gl_test 2.2
    beauty_face_stages_gl_test 2.1
    include_floors_rules 2.0
    yuv420_row_pairs_gl_test 1.8
    yuv420_row_pairs_gl21_test 1.7
  )
  list(FIND costs ${name} i)
  set(cost "")
  if(i GREATER_EQUAL 0)
    math(EXPR i "${i} + 1")
    list(GET costs ${i} cost)
  endif()
  set(${out} ${cost} PARENT_SCOPE)
endfunction()

# kelo_cost_property(OUT PROGRAM): OUT is "COST n" for a long test program's tests, else empty.
function(kelo_cost_property out program)
  kelo_test_cost(cost ${program})
  if(cost)
    set(${out} COST ${cost} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# Gives each long test added so far in this folder its cost.
function(kelo_set_directory_costs)
  get_directory_property(tests TESTS)
  foreach(test ${tests})
    # golden_images.<context>.<case> costs what golden_images does.
    string(REGEX REPLACE "\\..*" "" name ${test})
    kelo_test_cost(cost ${name})
    if(cost)
      set_tests_properties(${test} PROPERTIES COST ${cost})
    endif()
  endforeach()
endfunction()
