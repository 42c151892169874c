#!/usr/bin/env bash
# kelo-pack's command line: --help prints the usage to stdout and succeeds; an argument it cannot
# use ends it with 2 and one line on stderr that points to --help; a file it cannot read or write
# (with the system's reason), a key file keygen would replace without --force, a key of the wrong
# size or a scenario it cannot fit, with 1 and one line; each failure writes nothing.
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

# keygen: secret keys are their owner's alone (0600) whatever the umask, the public key as any
# file; a key file that exists is kept, refused in one line with 1 and nothing written, unless
# --force replaces it.
mkdir -p keys && cd keys
mode() { stat -c %a "$1"; }
keys() { sha256sum box.key root.sk root.pk 2>/dev/null || true; }
want() { # what | wanted | got
  [ "$2" = "$3" ] || { echo "keygen: $1: wanted \"$2\", got \"$3\""; status=1; }
}
for mask in 022 000; do
  rm -f box.key root.sk root.pk
  (umask $mask && "$pack" keygen secret box.key && "$pack" keygen sign root)
  want "box.key's mode under umask $mask" 600 "$(mode box.key)"
  want "root.sk's mode under umask $mask" 600 "$(mode root.sk)"
  want "root.pk's mode under umask $mask" "$(printf %o $((0666 & ~0$mask)))" "$(mode root.pk)"
done
# a key file removed first | keygen | the file its line names
refusals=(
  "|secret box.key|box.key"
  "|sign root|root.sk"
  "root.sk|sign root|root.pk"
)
for r in "${refusals[@]}"; do
  IFS='|' read -r removed args refused <<<"$r"
  "$pack" keygen secret box.key --force && "$pack" keygen sign root --force
  [ -z "$removed" ] || rm "$removed"
  before=$(keys)
  rc=0
  # shellcheck disable=SC2086
  "$pack" keygen $args >out.txt 2>err.txt || rc=$?
  want "keygen $args over its keys: exit" 1 "$rc"
  want "keygen $args over its keys: the line" \
    "kelo-pack: $refused exists: keygen replaces a key file only with --force" "$(cat err.txt)"
  want "keygen $args over its keys: the key files" "$before" "$(keys)"
done
# --force replaces them with new keys, the owner's alone, also over files anyone could read.
"$pack" keygen sign root --force
chmod 644 box.key root.sk
before=$(keys)
"$pack" keygen secret box.key --force 2>err.txt && "$pack" keygen sign root --force 2>>err.txt ||
  { echo "keygen --force failed:"; cat err.txt; status=1; }
for f in box.key root.sk root.pk; do
  [ "$(grep " $f\$" <<<"$before")" != "$(sha256sum "$f")" ] || { echo "keygen --force kept $f"; status=1; }
done
want "box.key's mode after --force" 600 "$(mode box.key)"
want "root.sk's mode after --force" 600 "$(mode root.sk)"
# --force over a link at a key's name replaces the link; what it points to stays as it was.
for f in box.key root.sk root.pk; do
  echo "not a key" >"$f.target" && chmod 644 "$f.target" && rm -f "$f" && ln -s "$f.target" "$f"
done
"$pack" keygen secret box.key --force 2>err.txt && "$pack" keygen sign root --force 2>>err.txt ||
  { echo "keygen --force over links failed:"; cat err.txt; status=1; }
for f in box.key root.sk root.pk; do
  want "$f's link target after --force" "not a key 644" "$(cat "$f.target") $(mode "$f.target")"
  [ -f "$f" ] && [ ! -L "$f" ] || { echo "keygen --force left $f a link"; status=1; }
done
want "box.key's mode after --force over a link" 600 "$(mode box.key)"
want "root.sk's mode after --force over a link" 600 "$(mode root.sk)"
cd ..

# --help, -h and help: the usage on stdout, nothing on stderr, success.
for h in --help -h help; do
  "$pack" $h >help.txt 2>err.txt || { echo "$h failed"; status=1; }
  grep -q "^  kelo-pack seal INPUT OUT" help.txt || { echo "$h printed no usage"; status=1; }
  [ ! -s err.txt ] || { echo "$h wrote to stderr"; status=1; }
done
exit $status
