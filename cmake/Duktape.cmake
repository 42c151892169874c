# Duktape is compiled from Debian's amalgamation as C++, so script errors unwind through C++ frames.
set(DUK_SRC_DIR /usr/share/duktape)
set(DUK_OUT_DIR ${CMAKE_BINARY_DIR}/third_party/duktape)
foreach(f duktape.c duktape.h duk_config.h)
  if(NOT EXISTS ${DUK_SRC_DIR}/${f})
    message(FATAL_ERROR "duktape-dev amalgamation missing: ${DUK_SRC_DIR}/${f}")
  endif()
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${DUK_SRC_DIR}/duktape.c ${DUK_SRC_DIR}/duk_config.h)
file(MAKE_DIRECTORY ${DUK_OUT_DIR})
file(COPY ${DUK_SRC_DIR}/duktape.h DESTINATION ${DUK_OUT_DIR})
file(READ ${DUK_SRC_DIR}/duk_config.h DUK_CONFIG)
file(READ ${DUK_SRC_DIR}/duktape.c DUK_SOURCE)

# Edits the engine text held in the variable named by var: each of the count places the anchor
# stands gets text put BEFORE or AFTER it, or is REPLACEd by it. Configuration fails when the
# anchor is not found exactly count times, so a changed engine is never built half edited.
function(kelo_duk_edit var mode count anchor text)
  string(LENGTH "${${var}}" full)
  string(REPLACE "${anchor}" "" without "${${var}}")
  string(LENGTH "${without}" rest)
  string(LENGTH "${anchor}" anchor_length)
  math(EXPR found "(${full} - ${rest}) / ${anchor_length}")
  if(NOT found EQUAL count)
    message(FATAL_ERROR "${var}: '${anchor}' found ${found} times, expected ${count}")
  endif()
  if(mode STREQUAL "BEFORE")
    set(text "${text}${anchor}")
  elseif(mode STREQUAL "AFTER")
    set(text "${anchor}${text}")
  elseif(NOT mode STREQUAL "REPLACE")
    message(FATAL_ERROR "kelo_duk_edit: unknown mode ${mode}")
  endif()
  string(REPLACE "${anchor}" "${text}" edited "${${var}}")
  set(${var} "${edited}" PARENT_SCOPE)
endfunction()

kelo_duk_edit(DUK_CONFIG REPLACE 1 "#undef DUK_USE_CPP_EXCEPTIONS" "#define DUK_USE_CPP_EXCEPTIONS")
# The heap and its Duktape object are shared by every item, so the engine's error hooks
# (Duktape.errCreate, Duktape.errThrow) would run one item's code for every later error of every
# item, while the error is being made and the budget cannot stop it. The engine has none.
kelo_duk_edit(DUK_CONFIG REPLACE 1 "#define DUK_USE_ERRCREATE\n" "#undef DUK_USE_ERRCREATE\n")
kelo_duk_edit(DUK_CONFIG REPLACE 1 "#define DUK_USE_ERRTHROW\n" "#undef DUK_USE_ERRTHROW\n")
# Every call into a script runs under the library's time budget (script/script_budget.cpp): the
# engine asks the check below between instructions, counted by the interrupt counter.
kelo_duk_edit(DUK_CONFIG REPLACE 1 "#undef DUK_USE_EXEC_TIMEOUT_CHECK" [=[
#if defined(__cplusplus)
extern "C" int kelo_script_timed_out(void* udata);
#else
int kelo_script_timed_out(void* udata);
#endif
#define DUK_USE_EXEC_TIMEOUT_CHECK(udata) kelo_script_timed_out(udata)]=])
kelo_duk_edit(DUK_CONFIG REPLACE 1 "#undef DUK_USE_INTERRUPT_COUNTER" "#define DUK_USE_INTERRUPT_COUNTER")
# A script's recursion through C stops with a RangeError within a small render thread's stack
# (script/script_recursion.h holds the limits and the stack check).
kelo_duk_edit(DUK_CONFIG REPLACE 1 "#undef DUK_USE_NATIVE_STACK_CHECK" [=[
#include "script/script_recursion.h"
#define DUK_USE_NATIVE_STACK_CHECK() kelo_native_stack_exhausted()]=])
foreach(edit
    "NATIVE_CALL_RECLIMIT 1000|kNativeCallDepthLimit"
    "COMPILER_RECLIMIT 2500|kCompilerDepthLimit"
    "JSON_DEC_RECLIMIT 1000|kJsonDepthLimit"
    "JSON_ENC_RECLIMIT 1000|kJsonDepthLimit"
    "CBOR_DEC_RECLIMIT 1000|kJsonDepthLimit"
    "CBOR_ENC_RECLIMIT 1000|kJsonDepthLimit"
    "REGEXP_COMPILER_RECLIMIT 10000|kRegExpCompilerDepthLimit"
    "REGEXP_EXECUTOR_RECLIMIT 10000|kRegExpMatchDepthLimit")
  string(REPLACE "|" ";" parts "${edit}")
  list(GET parts 0 line)
  list(GET parts 1 constant)
  string(REGEX REPLACE " .*" "" name "${line}")
  kelo_duk_edit(DUK_CONFIG REPLACE 1 "#define DUK_USE_${line}" "#define DUK_USE_${name} (kelo::${constant})")
endforeach()

# One string or buffer the engine holds is at most the size in utils/count_limits.h, so no single
# call ('x'.repeat(2 ** 31 - 2), the join of a sparse array of length 2^32 - 1) allocates gigabytes.
kelo_duk_edit(DUK_SOURCE REPLACE 1 "#define DUK_HSTRING_MAX_BYTELEN (0x7fffffffUL)" [=[
#include "utils/count_limits.h"
#include "script/script_budget.h"
#define DUK_HSTRING_MAX_BYTELEN (kelo::kMaxEngineStringBytes)]=])
kelo_duk_edit(DUK_SOURCE REPLACE 1 "#define DUK_HBUFFER_MAX_BYTELEN (0x7ffffffeUL)"
              "#define DUK_HBUFFER_MAX_BYTELEN (kelo::kMaxEngineBufferBytes)")

# The time budget also reaches the engine's native code. Native code whose work grows with a
# length, a count or a size a script controls charges the interrupt counter the executor counts
# instructions with (about a unit per instruction's worth of work), and the time check is made when
# the counter runs out. Charging happens in the property primitives every loop over an array-like
# calls, in string and buffer creation, and in the few loops that scan, compare or copy bytes or
# visit slots without them (each anchored below).
kelo_duk_edit(DUK_SOURCE AFTER 1 "#define DUK_HTHREAD_INTCTR_DEFAULT (256L * 1024L)" [=[

DUK_INTERNAL_DECL void duk_kelo_budget_check(duk_hthread *thr);
DUK_INTERNAL_DECL void duk_kelo_budget_rethrow(duk_hthread *thr);
#define DUK_KELO_BUDGET_TICK(thr, cost) \
	do { \
		duk_int_t duk__kelo_cost = (duk_int_t) (cost); \
		if (DUK_LIKELY((thr)->interrupt_counter > duk__kelo_cost)) { \
			(thr)->interrupt_counter -= duk__kelo_cost; \
		} else { \
			duk_kelo_budget_check((thr)); \
		} \
	} while (0)
/* Scanning, comparing or copying bytes: a unit per 64 bytes. */
#define DUK_KELO_BYTES_COST(n) (1 + (duk_int_t) ((n) >> 6))
/* Visiting property or array slots: a unit per 4. */
#define DUK_KELO_SLOTS_COST(n) (1 + (duk_int_t) ((n) >> 2))
/* Decoding, comparing or converting code points, testing character ranges, defining properties:
 * a unit each. */
#define DUK_KELO_STEPS_COST(n) (1 + (duk_int_t) (n))
#define DUK_KELO_OBJECT_SLOTS_COST(h) DUK_KELO_SLOTS_COST(DUK_HOBJECT_GET_ENEXT((h)) + DUK_HOBJECT_GET_ASIZE((h)))
/* A prototype or scope walk, sanity counting down from DUK_HOBJECT_PROTOTYPE_CHAIN_SANITY: a unit
 * per object past the first 16, so that the usual short walks cost nothing more. */
DUK_INTERNAL_DECL DUK_NOINLINE void duk_kelo_walk_charge(duk_hthread *thr);
#define DUK_KELO_WALK_TICK(thr, sanity) \
	do { \
		if (DUK_UNLIKELY((sanity) < DUK_HOBJECT_PROTOTYPE_CHAIN_SANITY - 16)) { \
			duk_kelo_walk_charge((thr)); \
		} \
	} while (0)]=])
# Past the deadline the check throws the executor's own error, and keeps the counter at zero so the
# next instruction throws again: no script catches it. It throws only where the engine can: in
# script code, one of the engine's own built-ins or the compiler, never in a native function of the
# library (whose cleanup reads and writes script values), not while an error is made or unwinds,
# and not in the engine's own lookup and call of a finalizer, whose error the engine swallows (the
# object would be freed without its finalizer, and a native object behind it never released).
string(APPEND DUK_SOURCE [=[

#line 1 "duk_kelo_budget.c"
/* kelo: the time check of native code (DUK_KELO_BUDGET_TICK). */
DUK_LOCAL duk_bool_t duk__kelo_budget_may_throw(duk_hthread *thr) {
	duk_heap *heap = thr->heap;
	duk_activation *act = thr->callstack_curr;
	duk_hobject *func;
	duk_c_function native;
	duk_size_t i;

	if (heap->creating_error || heap->augmenting_error || heap->lj.type != DUK_LJ_TYPE_UNKNOWN || heap->ms_running) {
		return 0;
	}
	if (heap->kelo_finalizing && act == heap->kelo_finalizer_caller) {
		return 0; /* between the finalizer's lookup and its call */
	}
	if (thr->compile_ctx != NULL && act == thr->kelo_compile_caller) {
		return 1; /* the compiler: its error reaches the caller as a syntax error would */
	}
	if (act == NULL) {
		return 0;
	}
	func = DUK_ACT_GET_FUNC(act);
	if (func == NULL) {
		return 0; /* a lightfunc, never one of the engine's */
	}
	if (DUK_HOBJECT_IS_COMPFUNC(func)) {
		return 1;
	}
	if (!DUK_HOBJECT_IS_NATFUNC(func)) {
		return 0;
	}
	native = ((duk_hnatfunc *) func)->func;
	for (i = 0; i < sizeof(duk_bi_native_functions) / sizeof(duk_bi_native_functions[0]); i++) {
		if (duk_bi_native_functions[i] == native) {
			return 1;
		}
	}
	return 0;
}

DUK_INTERNAL void duk_kelo_budget_check(duk_hthread *thr) {
	if (!DUK_USE_EXEC_TIMEOUT_CHECK(thr->heap->heap_udata)) {
		thr->interrupt_init = DUK_HTHREAD_INTCTR_DEFAULT;
		thr->interrupt_counter = DUK_HTHREAD_INTCTR_DEFAULT - 1;
		return;
	}
	if (!duk__kelo_budget_may_throw(thr)) {
		return; /* the counter stays spent: the next charge or instruction checks again */
	}
	thr->interrupt_init = 0;
	thr->interrupt_counter = 0;
	DUK_ERROR_RANGE(thr, "execution timeout");
}

/* Out of line, so that the walks it charges stay small enough to be inlined. */
DUK_INTERNAL DUK_NOINLINE void duk_kelo_walk_charge(duk_hthread *thr) {
	DUK_KELO_BUDGET_TICK(thr, 1);
}

/* After an engine section that swallowed an error: a spent budget is thrown again here. */
DUK_INTERNAL void duk_kelo_budget_rethrow(duk_hthread *thr) {
	if (DUK_USE_EXEC_TIMEOUT_CHECK(thr->heap->heap_udata)) {
		duk_kelo_budget_check(thr);
	}
}
]=])

# Property reads, writes, existence checks and deletes: every Array method over an array-like
# (shift, reverse, indexOf, join, sort, splice, concat, reduce, ...), enumeration, JSON.stringify,
# the typed-array and Buffer copies from arrays.
foreach(signature
    "DUK_INTERNAL duk_bool_t duk_hobject_getprop(duk_hthread *thr, duk_tval *tv_obj, duk_tval *tv_key) {"
    "duk_hobject_putprop(duk_hthread *thr, duk_tval *tv_obj, duk_tval *tv_key, duk_tval *tv_val, duk_bool_t throw_flag) {"
    "DUK_INTERNAL duk_bool_t duk_hobject_hasprop(duk_hthread *thr, duk_tval *tv_obj, duk_tval *tv_key) {"
    "DUK_INTERNAL duk_bool_t duk_hobject_delprop(duk_hthread *thr, duk_tval *tv_obj, duk_tval *tv_key, duk_bool_t throw_flag) {"
    "DUK_INTERNAL void duk_hbufobj_validated_write(duk_hthread *thr, duk_hbufobj *h_bufobj, duk_uint8_t *p, duk_small_uint_t elem_size) {")
  kelo_duk_edit(DUK_SOURCE AFTER 1 "${signature}" "\n\tDUK_KELO_BUDGET_TICK(thr, 1);")
endforeach()
# Every string made (concatenation, join, repeat, case conversion, substrings, keys) and every
# buffer made or resized (buffer and typed-array constructors, slices, JSON and CBOR output).
kelo_duk_edit(DUK_SOURCE AFTER 1
  "DUK_INTERNAL duk_hstring *duk_heap_strtable_intern_checked(duk_hthread *thr, const duk_uint8_t *str, duk_uint32_t blen) {"
  "\n\tDUK_KELO_BUDGET_TICK(thr, DUK_KELO_BYTES_COST(blen));")
kelo_duk_edit(DUK_SOURCE BEFORE 1 "h = duk_hbuffer_alloc(thr->heap, size, flags, &buf_data);"
  "DUK_KELO_BUDGET_TICK(thr, DUK_KELO_BYTES_COST(size));\n\t")
kelo_duk_edit(DUK_SOURCE BEFORE 1 "if (new_size > DUK_HBUFFER_MAX_BYTELEN) {"
  "DUK_KELO_BUDGET_TICK(thr, DUK_KELO_BYTES_COST(new_size));\n\t")
kelo_duk_edit(DUK_SOURCE BEFORE 1 "duk_hobject_realloc_props(thr, (duk_hobject *) a, 0, size, 0, 0);"
  "DUK_KELO_BUDGET_TICK(thr, DUK_KELO_SLOTS_COST(size));\n\t")
# String search (indexOf, lastIndexOf, includes, split, replace), comparison (<, sort,
# localeCompare, startsWith, endsWith), character offsets in non-ASCII text, trim, number parsing.
kelo_duk_edit(DUK_SOURCE AFTER 1 "p = p_start + bpos;"
  "\n\tDUK_KELO_BUDGET_TICK(thr, DUK_KELO_BYTES_COST(p_end - p_start));")
kelo_duk_edit(DUK_SOURCE BEFORE 3 "if (duk_memcmp((const void *) p, (const void *) q_start, (size_t) q_blen) == 0) {"
  "DUK_KELO_BUDGET_TICK(thr, DUK_KELO_BYTES_COST(q_blen)); ")
kelo_duk_edit(DUK_SOURCE BEFORE 1 "rc = duk_js_string_compare(h1, h2);"
  "DUK_KELO_BUDGET_TICK(thr, DUK_KELO_BYTES_COST(DUK_HSTRING_GET_BYTELEN(h1)));\n\t\t\t")
kelo_duk_edit(DUK_SOURCE BEFORE 1 "ret = duk_js_string_compare(h1, h2); /* retval is directly usable */"
  "DUK_KELO_BUDGET_TICK(thr, DUK_KELO_BYTES_COST(DUK_HSTRING_GET_BYTELEN(h1)));\n\t")
kelo_duk_edit(DUK_SOURCE AFTER 1 "prefix_len = (h1_len <= h2_len ? h1_len : h2_len);"
  "\n\tDUK_KELO_BUDGET_TICK(thr, DUK_KELO_BYTES_COST(prefix_len));")
kelo_duk_edit(DUK_SOURCE AFTER 1 "if (blen_left >= blen_search) {"
  "\n\t\tDUK_KELO_BUDGET_TICK(thr, DUK_KELO_BYTES_COST(blen_search));")
kelo_duk_edit(DUK_SOURCE BEFORE 1 "if (DUK_UNLIKELY(p_found == NULL)) {" [=[{
		duk_uint_fast32_t kelo_dist = dist_start < dist_end ? dist_start : dist_end;
		if (sce != NULL && dist_sce < kelo_dist) {
			kelo_dist = dist_sce;
		}
		DUK_KELO_BUDGET_TICK(thr, DUK_KELO_BYTES_COST(kelo_dist));
	}
	]=])
kelo_duk_edit(DUK_SOURCE REPLACE 1
  "p_end = p_start + DUK_HSTRING_GET_BYTELEN(h);\n\n\tp = p_start;\n\twhile (p < p_end) {"
  "p_end = p_start + DUK_HSTRING_GET_BYTELEN(h);\n\tDUK_KELO_BUDGET_TICK(thr, DUK_KELO_BYTES_COST(p_end - p_start));\n\n\tp = p_start;\n\twhile (p < p_end) {")
kelo_duk_edit(DUK_SOURCE AFTER 1
  "DUK_INTERNAL void duk_numconv_parse(duk_hthread *thr, duk_small_int_t radix, duk_small_uint_t flags) {" [=[

	{
		duk_hstring *kelo_text = duk_get_hstring(thr, -1);
		DUK_KELO_BUDGET_TICK(thr, kelo_text != NULL ? DUK_KELO_BYTES_COST(DUK_HSTRING_GET_BYTELEN(kelo_text)) : 1);
	}]=])
# Regular expressions (every 1024 matcher steps), script text and patterns being compiled (every
# refill of the lexer's window), JSON.parse (every value, and the text's length up front) and
# CBOR.decode (every item).
kelo_duk_edit(DUK_SOURCE AFTER 1 "re_ctx->steps_count++;"
  "\n\t\tif ((re_ctx->steps_count & 0x3ffU) == 0) {\n\t\t\tDUK_KELO_BUDGET_TICK(re_ctx->thr, 256);\n\t\t}")
kelo_duk_edit(DUK_SOURCE AFTER 1
  "DUK_LOCAL void duk__fill_lexer_buffer(duk_lexer_ctx *lex_ctx, duk_small_uint_t start_offset_bytes) {"
  "\n\tDUK_KELO_BUDGET_TICK(lex_ctx->thr, DUK_LEXER_BUFFER_SIZE);")
kelo_duk_edit(DUK_SOURCE AFTER 1 "DUK_LOCAL void duk__json_dec_value(duk_json_dec_ctx *js_ctx) {"
  "\n\tDUK_KELO_BUDGET_TICK(js_ctx->thr, 1);")
kelo_duk_edit(DUK_SOURCE AFTER 1 "h_text = duk_to_hstring(thr, idx_value); /* coerce in-place; rejects Symbols */"
  "\n\tDUK_KELO_BUDGET_TICK(thr, DUK_KELO_BYTES_COST(DUK_HSTRING_GET_BYTELEN(h_text)));")
kelo_duk_edit(DUK_SOURCE AFTER 2 "reread_initial_byte:" "\n\tDUK_KELO_BUDGET_TICK(dec_ctx->thr, 1);")
# Buffer comparison, fill, write, copy and typed-array set over existing bytes.
kelo_duk_edit(DUK_SOURCE BEFORE 1 "comp_res = duk_js_data_compare("
  "DUK_KELO_BUDGET_TICK(thr, DUK_KELO_BYTES_COST(h_bufarg1->length));\n\t\t")
kelo_duk_edit(DUK_SOURCE AFTER 1 "fill_length = (duk_size_t) (fill_end - fill_offset);"
  "\n\tDUK_KELO_BUDGET_TICK(thr, DUK_KELO_BYTES_COST(fill_length));")
kelo_duk_edit(DUK_SOURCE BEFORE 1
  "duk_memcpy_unsafe((void *) (DUK_HBUFOBJ_GET_SLICE_BASE(thr->heap, h_this) + offset),"
  "DUK_KELO_BUDGET_TICK(thr, DUK_KELO_BYTES_COST(length));\n\t\t")
kelo_duk_edit(DUK_SOURCE BEFORE 1
  "duk_memmove_unsafe((void *) (DUK_HBUFOBJ_GET_SLICE_BASE(thr->heap, h_bufarg) + target_ustart),"
  "DUK_KELO_BUDGET_TICK(thr, DUK_KELO_BYTES_COST(copy_size));\n\t\t")
kelo_duk_edit(DUK_SOURCE BEFORE 1
  "duk_memmove_unsafe((void *) p_dst_base, (const void *) p_src_base, (size_t) dst_length);"
  "DUK_KELO_BUDGET_TICK(thr, DUK_KELO_BYTES_COST(dst_length));\n\t\t\t")
# Slot visits without a property primitive: the insertion sort of enumerated index keys, shrinking
# an array's length, freezing, sealing, the frozen and sealed tests, compaction and Duktape.gc().
kelo_duk_edit(DUK_SOURCE AFTER 1 "idx_insert++;"
  "\n\t\tDUK_KELO_BUDGET_TICK(thr, DUK_KELO_SLOTS_COST(idx - idx_insert));")
kelo_duk_edit(DUK_SOURCE BEFORE 1
  "rc = duk__handle_put_array_length_smaller(thr, obj, old_len, new_len, 0 /*force_flag*/, &result_len);"
  "DUK_KELO_BUDGET_TICK(thr, DUK_KELO_OBJECT_SLOTS_COST(obj));\n\t")
foreach(signature
    "DUK_INTERNAL void duk_hobject_object_seal_freeze_helper(duk_hthread *thr, duk_hobject *obj, duk_bool_t is_freeze) {"
    "DUK_INTERNAL duk_bool_t duk_hobject_object_is_sealed_frozen_helper(duk_hthread *thr, duk_hobject *obj, duk_bool_t is_frozen) {")
  kelo_duk_edit(DUK_SOURCE AFTER 1 "${signature}" "\n\tDUK_KELO_BUDGET_TICK(thr, DUK_KELO_OBJECT_SLOTS_COST(obj));")
endforeach()
kelo_duk_edit(DUK_SOURCE BEFORE 2 "duk_hobject_compact_props(thr, h);"
  "DUK_KELO_BUDGET_TICK(thr, DUK_KELO_OBJECT_SLOTS_COST(h));\n\t")
kelo_duk_edit(DUK_SOURCE BEFORE 1 "duk_compact(thr, 0);\n\treturn 1; /* return the argument object */" [=[if (duk_get_hobject(thr, 0) != NULL) {
		DUK_KELO_BUDGET_TICK(thr, DUK_KELO_OBJECT_SLOTS_COST(duk_get_hobject(thr, 0)));
	}
	]=])
# After a collection the trigger counter is 50 times the objects and strings that live.
kelo_duk_edit(DUK_SOURCE AFTER 1 "duk_heap_mark_and_sweep(thr->heap, flags);"
  "\n\tDUK_KELO_BUDGET_TICK(thr, DUK_KELO_SLOTS_COST(thr->heap->ms_trigger_counter / 50));")

# Regular expressions: a character class tests all its ranges in one matcher step, a backreference
# compares the whole capture, and a case-insensitive class canonicalizes every code point of its
# ranges while it is compiled.
kelo_duk_edit(DUK_SOURCE REPLACE 1 [=[
			n = duk__bc_get_u32(re_ctx, &pc);
			c = duk__inp_get_cp(re_ctx, &sp);]=] [=[
			n = duk__bc_get_u32(re_ctx, &pc);
			DUK_KELO_BUDGET_TICK(re_ctx->thr, DUK_KELO_STEPS_COST(n));
			c = duk__inp_get_cp(re_ctx, &sp);]=])
kelo_duk_edit(DUK_SOURCE BEFORE 1 [=[p = re_ctx->saved[idx];
			while (p < re_ctx->saved[idx + 1]) {]=]
  "DUK_KELO_BUDGET_TICK(re_ctx->thr, DUK_KELO_STEPS_COST(re_ctx->saved[idx + 1] - re_ctx->saved[idx]));\n\t\t\t")
kelo_duk_edit(DUK_SOURCE BEFORE 1 "r_end += r_disc - i; /* May be zero. */"
  "DUK_KELO_BUDGET_TICK(re_ctx->thr, DUK_KELO_STEPS_COST((r_disc - i) >> 5));\n\t\t")
# Case conversion outside ASCII (toUpperCase, toLowerCase, case-insensitive matching) walks the
# conversion tables: a unit per 8 bytes of them read.
kelo_duk_edit(DUK_SOURCE REPLACE 1 "return duk__slow_case_conversion(thr, bw, cp, &bd_ctx);" [=[{
		duk_codepoint_t kelo_res = duk__slow_case_conversion(thr, bw, cp, &bd_ctx);
		DUK_KELO_BUDGET_TICK(thr, 1 + (duk_int_t) (bd_ctx.offset >> 3));
		return kelo_res;
	}]=])
# Number to text: each digit and each scaling step is bignum arithmetic over the number's size
# (toString(radix), toFixed, toPrecision, toExponential, String(number)).
kelo_duk_edit(DUK_SOURCE AFTER 1 [=[	duk__dragon4_generate(nc_ctx);

	/*
	 *  Convert and push final string.
	 */
]=] [=[
	DUK_KELO_BUDGET_TICK(thr,
	                     DUK_KELO_SLOTS_COST((duk_int_t) (nc_ctx->count + (nc_ctx->k < 0 ? -nc_ctx->k : nc_ctx->k)) *
	                                         (nc_ctx->B + 4) * nc_ctx->s.n));
]=])
# Date parsing measures the whole text.
kelo_duk_edit(DUK_SOURCE AFTER 1 [=[DUK_LOCAL duk_ret_t duk__parse_string(duk_hthread *thr, const char *str) {]=]
  "\n\tDUK_KELO_BUDGET_TICK(thr, DUK_KELO_BYTES_COST(DUK_STRLEN(str)));")
# Prototype walks of property reads, writes and lookups, instanceof and isPrototypeOf, and scope
# walks of identifier lookups (up to 10000 objects deep), where the walk may end in an error.
kelo_duk_edit(DUK_SOURCE BEFORE 4 [=[if (DUK_UNLIKELY(sanity-- == 0)) {
			DUK_ERROR_RANGE(thr, DUK_STR_PROTOTYPE_CHAIN_LIMIT);]=] "DUK_KELO_WALK_TICK(thr, sanity);\n\t\t")
kelo_duk_edit(DUK_SOURCE BEFORE 1 [=[if (DUK_UNLIKELY(sanity-- == 0)) {
			if (flags & DUK_GETDESC_FLAG_IGNORE_PROTOLOOP) {]=]
  "if (!(flags & DUK_GETDESC_FLAG_IGNORE_PROTOLOOP)) {\n\t\t\tDUK_KELO_WALK_TICK(thr, sanity);\n\t\t}\n\t\t")
kelo_duk_edit(DUK_SOURCE BEFORE 1 [=[if (sanity-- == 0) {
			if (ignore_loop) {]=] "if (!ignore_loop) {\n\t\t\tDUK_KELO_WALK_TICK(thr, sanity);\n\t\t}\n\t\t")
kelo_duk_edit(DUK_SOURCE BEFORE 1 [=[val = DUK_HOBJECT_GET_PROTOTYPE(thr->heap, val);
	} while (--sanity > 0);]=] "DUK_KELO_WALK_TICK(thr, sanity);\n\t\t")
# The lookup behind `in` and identifier lookups stays inlined into its two callers, as it was
# before its walk was charged.
kelo_duk_edit(DUK_SOURCE REPLACE 1 [=[DUK_LOCAL duk_bool_t
duk__get_propdesc(duk_hthread *thr, duk_hobject *obj, duk_hstring *key, duk_propdesc *out_desc, duk_small_uint_t flags) {]=] [=[DUK_LOCAL DUK_ALWAYS_INLINE duk_bool_t
duk__get_propdesc(duk_hthread *thr, duk_hobject *obj, duk_hstring *key, duk_propdesc *out_desc, duk_small_uint_t flags) {]=])
# Bound arguments copied into each call of a bound function, and into each new binding.
kelo_duk_edit(DUK_SOURCE BEFORE 1 [=[duk_require_stack(thr, len);

			tv_gap = duk_reserve_gap(thr, idx_func + 2, len);]=] "DUK_KELO_BUDGET_TICK(thr, DUK_KELO_SLOTS_COST(len));\n\t\t\t")
kelo_duk_edit(DUK_SOURCE BEFORE 1 "duk_copy_tvals_incref(thr, tv_res, tv_prevbound, (duk_size_t) n_prevbound);"
  "DUK_KELO_BUDGET_TICK(thr, DUK_KELO_SLOTS_COST(n_prevbound + nargs));\n\t")

# A function's scope record, made for each call of a function that holds eval or a closure,
# reserves a property for each of its variables (and is filled with them on return, where no error
# may be thrown).
kelo_duk_edit(DUK_SOURCE BEFORE 1 "duk__preallocate_env_entries(thr, varmap, (duk_hobject *) env);"
  "DUK_KELO_BUDGET_TICK(thr, DUK_KELO_STEPS_COST(DUK_HOBJECT_GET_ENEXT(varmap)));\n\t\t\t")

# Each call clears a register for each of the function's variables and temporaries (up to 65535),
# and releases them on return.
kelo_duk_edit(DUK_SOURCE BEFORE 1 "	duk__call_env_setup(thr, func, act, idx_args);"
  "	DUK_KELO_BUDGET_TICK(thr, DUK_KELO_SLOTS_COST(nregs > 0 ? nregs : 0));\n\n")

# Code the engine runs on an item's behalf. The finalizers pending after a collection or a last
# reference dropped run under one budget of their own (script/script_budget.h), so a finalizer one
# item left never spends the budget of another item's call, nor runs unbounded where no call is
# running; the engine's lookup and call of each finalizer is not stopped (see above).
kelo_duk_edit(DUK_SOURCE AFTER 1 "	duk_heaphdr *finalize_list;\n" [=[
	/* kelo: set while a finalizer is looked up and called, with the activation current then. */
	duk_small_uint_t kelo_finalizing;
	duk_activation *kelo_finalizer_caller;
]=])
kelo_duk_edit(DUK_SOURCE REPLACE 1 [=[rc = duk_safe_call(thr, duk__finalize_helper, NULL /*udata*/, 0 /*nargs*/, 1 /*nrets*/); /* -> [... obj retval/error] */]=] [=[{
		duk_small_uint_t kelo_prev_finalizing = heap->kelo_finalizing;
		duk_activation *kelo_prev_caller = heap->kelo_finalizer_caller;
		heap->kelo_finalizing = 1;
		heap->kelo_finalizer_caller = thr->callstack_curr;
		rc = duk_safe_call(thr, duk__finalize_helper, NULL /*udata*/, 0 /*nargs*/, 1 /*nrets*/); /* -> [... obj retval/error] */
		heap->kelo_finalizing = kelo_prev_finalizing;
		heap->kelo_finalizer_caller = kelo_prev_caller;
	}]=])
# The finalizers run while a heap is destroyed (items' own among them) share one budget.
kelo_duk_edit(DUK_SOURCE AFTER 1 "DUK_INTERNAL void duk_heap_free(duk_heap *heap) {"
  "\n\tkelo::ScriptBudgetScope kelo_budget;")
kelo_duk_edit(DUK_SOURCE REPLACE 1 "DUK_INTERNAL void duk_heap_process_finalize_list(duk_heap *heap) {" [=[DUK_LOCAL void duk__kelo_process_finalize_list(duk_heap *heap);
DUK_INTERNAL void duk_heap_process_finalize_list(duk_heap *heap) {
	if (heap->pf_prevent_count != 0 || heap->finalize_list == NULL) {
		return; /* nothing runs: no clock is read */
	}
	{
		/* The finalizers pending, however many and whoever made them, run under a budget of their
		 * own (script/script_budget.h), checked from their first instruction. The interrupted
		 * script's instruction counter is put back after them, or spent when its own time is up
		 * by then, so it stops at its next instruction. */
		duk_hthread *kelo_thr = heap->heap_thread;
		duk_int_t kelo_counter = kelo_thr->interrupt_counter;
		duk_int_t kelo_init = kelo_thr->interrupt_init;
		kelo_thr->interrupt_counter = 0;
		kelo_thr->interrupt_init = 0;
		{
			kelo::SeparateScriptBudgetScope kelo_budget;
			duk__kelo_process_finalize_list(heap);
		}
		if (DUK_USE_EXEC_TIMEOUT_CHECK(heap->heap_udata)) {
			kelo_counter = 0;
			kelo_init = 0;
		}
		kelo_thr->interrupt_counter = kelo_counter;
		kelo_thr->interrupt_init = kelo_init;
	}
}
DUK_LOCAL void duk__kelo_process_finalize_list(duk_heap *heap) {]=])
# The compiler may be stopped: its error reaches the caller as a syntax error does.
kelo_duk_edit(DUK_SOURCE AFTER 1 "	duk_compiler_ctx *compile_ctx;\n" [=[
	/* kelo: the activation current when the compiler started. */
	duk_activation *kelo_compile_caller;
]=])
kelo_duk_edit(DUK_SOURCE REPLACE 1 [=[	thr->compile_ctx = &comp_stk.comp_ctx_alloc; /* for duk_error_augment.c */
	safe_rc = duk_safe_call(thr, duk__js_compile_raw, (void *) &comp_stk /*udata*/, 1 /*nargs*/, 1 /*nrets*/);
	thr->compile_ctx = prev_ctx; /* must restore reliably before returning */]=] [=[	duk_activation *kelo_prev_caller = thr->kelo_compile_caller;
	thr->compile_ctx = &comp_stk.comp_ctx_alloc; /* for duk_error_augment.c */
	thr->kelo_compile_caller = thr->callstack_curr;
	safe_rc = duk_safe_call(thr, duk__js_compile_raw, (void *) &comp_stk /*udata*/, 1 /*nargs*/, 1 /*nrets*/);
	thr->compile_ctx = prev_ctx; /* must restore reliably before returning */
	thr->kelo_compile_caller = kelo_prev_caller;]=])
# JSON.stringify's fast path falls back to the slow path on any error: a spent budget is thrown.
kelo_duk_edit(DUK_SOURCE BEFORE 1 [=[if (pcall_rc == DUK_EXEC_SUCCESS) {
			DUK_DD(DUK_DDPRINT("fast path successful"));]=] [=[if (pcall_rc != DUK_EXEC_SUCCESS) {
			duk_kelo_budget_rethrow(thr);
		}
		]=])
# A finalizer the library set (a native function: it releases the native object behind a script
# object) is neither read nor replaced by Duktape.fin, so no item can call it on an object another
# item holds, or keep it from running.
kelo_duk_edit(DUK_SOURCE AFTER 1 [=[DUK_INTERNAL duk_ret_t duk_bi_duktape_object_fin(duk_hthread *thr) {
	(void) duk_require_hobject(thr, 0);]=] [=[
	duk_get_finalizer(thr, 0);
	if (duk_is_c_function(thr, -1)) {
		DUK_ERROR_TYPE(thr, "finalizer belongs to the library");
		DUK_WO_NORETURN(return 0;);
	}
	duk_pop(thr);]=])

file(WRITE ${DUK_OUT_DIR}/duk_config.h.tmp "${DUK_CONFIG}")
configure_file(${DUK_OUT_DIR}/duk_config.h.tmp ${DUK_OUT_DIR}/duk_config.h COPYONLY)
file(WRITE ${DUK_OUT_DIR}/duktape.cpp.tmp "${DUK_SOURCE}")
configure_file(${DUK_OUT_DIR}/duktape.cpp.tmp ${DUK_OUT_DIR}/duktape.cpp COPYONLY)

add_library(kelo_duktape OBJECT ${DUK_OUT_DIR}/duktape.cpp)
target_include_directories(kelo_duktape SYSTEM BEFORE PUBLIC ${DUK_OUT_DIR})
target_include_directories(kelo_duktape PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(kelo_duktape PRIVATE -w)
