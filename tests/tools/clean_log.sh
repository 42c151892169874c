# Sourced by the tests of kelo-render's runs: clean_log LOG... fails (and prints the lines) when a
# log of a good run holds a warning or an entry that runs over several lines. Every line must be a
# log entry's first line, one of kelo-render's own lines, or one of the library's lines that bypass
# the log (README, "Standard output and the log file") that a good run prints: the physics
# example's (its bodies removed too, as kelo-render destroys its items at the end), and the lip
# mask's address with the empty line after it.
clean_log() {
  awk '
    /^\[[0-9][0-9]\/[0-9][0-9]\/[0-9][0-9]-[0-9:]+\]\[thread [0-9]+\]\[[a-z]+\]/ {
      if ($0 ~ /\]\[warning\]\[/) { print FILENAME ": a warning: " $0; bad = 1 }
      after_mask = 0; next
    }
    /^(frame [0-9]+: [0-9.]+ ms|wrote .*|item [0-9]+ from .*|scene [0-9]+, instance [0-9]+: .*|scenario .*: [0-9]+ landmarks)$/ {
      after_mask = 0; next
    }
    /^(bulletPhysics Init!!! |physicsSetup! ptr is: .*|physicsAddRigidBody |addRigidBody Normal mode|initPos .*)$/ {
      after_mask = 0; next
    }
    /^removeRigidBody( |( in compatibleMode mode)|( result (body|constraint)=[0-9]+ )|( json_(RigidBodys|Joints)\.size=[0-9]+ ))$/ {
      after_mask = 0; next
    }
    /^INFO\[.*lip_mask\.cpp\]feature_u8 addr : / { after_mask = 1; next }
    /^$/ && after_mask { after_mask = 0; next }
    { print FILENAME ":" FNR ": a line of no log entry (an entry over several lines?): " $0; bad = 1; after_mask = 0 }
    END { exit bad }
  ' "$@"
}
