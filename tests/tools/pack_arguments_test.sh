#!/usr/bin/env bash
# kelo-pack's command line: --help prints the usage to stdout and succeeds; an argument it cannot
# use ends it with 2 and one line on stderr that points to --help; a file it cannot read or write
# (with the system's reason), a key of the wrong size or a scenario it cannot fit, with 1 and one
# line; each failure writes nothing.
set -euo pipefail
pack=$1 scenarios=$2 dir=$3
rm -rf "$dir" && mkdir -p "$dir/folder"
cd "$dir"
"$pack" keygen secret box.key
"$pack" keygen sign root
cp "$scenarios/astronaut_face.json" face.json
keys="--box-key box.key --sign-key root.sk"
help="(kelo-pack --help)"
fit="--fit takes WIDTHxHEIGHT, whole numbers of pixels from 1 to 16384"

status=0
# expected exit code | the one line on stderr (the whole of it) | arguments
cases=(
  "2|kelo-pack: $fit, not \"400\" $help|seal face.json out.pkg $keys --fit 400"
  "2|kelo-pack: $fit, not \"0x200\" $help|seal face.json out.pkg $keys --fit 0x200"
  "2|kelo-pack: --fit needs a value $help|seal face.json out.pkg $keys --fit"
  "2|kelo-pack: --fit takes a scenario file, not a folder $help|seal folder out.pkg $keys --fit 400x200"
  "2|kelo-pack: unknown option --colour $help|zip folder out.zip --colour"
  "2|kelo-pack: no command $help|"
  "2|kelo-pack: unknown command pack $help|pack folder out.zip"
  "2|kelo-pack: seal takes INPUT OUT, not 1 argument $help|seal face.json $keys"
  "2|kelo-pack: zip takes FOLDER OUT.zip, not 3 arguments $help|zip folder out.zip extra"
  "2|kelo-pack: seal needs --box-key and --sign-key $help|seal face.json out.pkg --box-key box.key"
  "2|kelo-pack: wrap-model needs --model-key $help|wrap-model face.json out.vkmodel"
  "2|kelo-pack: keygen makes 'secret' or 'sign' keys, not 'public' $help|keygen public out.key"
  "1|kelo-pack: cannot read none.key: No such file or directory|seal face.json out.pkg --box-key none.key --sign-key root.sk"
  "1|kelo-pack: cannot read folder: Is a directory|wrap-model folder out.vkmodel --model-key box.key"
  "1|kelo-pack: cannot read scenario none.json: No such file or directory|seal none.json out.pkg $keys --fit 400x200"
  "1|kelo-pack: cannot write folder: Is a directory|keygen secret folder"
  "1|kelo-pack: secret-box key must be 32 bytes, got 64|seal face.json out.pkg --box-key root.sk --sign-key root.sk"
  "0||seal face.json out.pkg $keys --fit 400x200"
)
for c in "${cases[@]}"; do
  IFS='|' read -r code line args <<<"$c"
  rm -f out.pkg out.zip out.vkmodel out.key
  rc=0
  # shellcheck disable=SC2086
  "$pack" $args >out.txt 2>err.txt || rc=$?
  if [ "$rc" != "$code" ]; then
    echo "kelo-pack $args: exit $rc, not $code"; cat err.txt; status=1
  elif [ "$code" = 0 ]; then
    [ ! -s err.txt ] && [ -s out.pkg ] || { echo "kelo-pack $args: no package, or a message:"; cat err.txt; status=1; }
  elif [ "$(cat err.txt)" != "$line" ] || [ "$(wc -l <err.txt)" != 1 ]; then
    echo "kelo-pack $args: wanted the one line \"$line\", got:"; cat err.txt; status=1
  fi
  if [ "$code" != 0 ] && ls out.pkg out.zip out.vkmodel out.key >/dev/null 2>&1; then
    echo "kelo-pack $args: failed and wrote a file"; status=1
  fi
done

# --help, -h and help: the usage on stdout, nothing on stderr, success.
for h in --help -h help; do
  "$pack" $h >help.txt 2>err.txt || { echo "$h failed"; status=1; }
  grep -q "^  kelo-pack seal INPUT OUT" help.txt || { echo "$h printed no usage"; status=1; }
  [ ! -s err.txt ] || { echo "$h wrote to stderr"; status=1; }
done
exit $status
