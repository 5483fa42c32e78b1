#!/usr/bin/env bash
# scripts/sign with a throwaway CA and code-signing certificate made here:
# signed copies of the win64 and win32 builds of Updater.exe and
# UpdaterCheck.exe verify against that CA, are the
# unsigned builds again with the signature removed, a changed byte breaks the
# signature, and the signed win64 build runs one whole update under Wine.
# The copies are taken from build/PRESET/unsigned/, the linker's own output:
# scripts/sign may have replaced build/PRESET/Updater.exe by its signed form,
# which the build then leaves as it is.
#   tests/signing/sign_test.sh   (after the win64 and win32 builds; uses the test prefix)
# A result line per check (tests/lib/test-lib.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/lib/test-lib.sh
test_suite Signing
export WIN64_BUILD=$PWD/build/win64
source tests/package/whole_update.sh

work=$(mktemp -d /tmp/updater-signing.XXXXXX)
delivery=$prefix/drive_c/UpdaterSigned
cleanup() { rm -rf "$work" "$delivery"; workstation_clear; }
trap cleanup EXIT

# The CA, and a certificate for code signing that it issued, in a .pfx whose
# password travels as the signing script expects it: in the environment.
export UPDATER_SIGN_PASSWORD="throwaway pass $RANDOM"
cd "$work"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Updater Test CA" -keyout ca.key -out ca.pem \
  -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=Updater Test Signer" -keyout signer.key -out signer.csr 2>/dev/null
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >signer.ext
openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile signer.ext \
  -out signer.pem 2>/dev/null
openssl pkcs12 -export -inkey signer.key -in signer.pem -certfile ca.pem -passout env:UPDATER_SIGN_PASSWORD \
  -out signer.pfx
cd - >/dev/null

for build in win64 win32; do
  # The workstation check ships beside the updater, signed like it.
  for program in Updater UpdaterCheck; do
    copy=$work/$program-$build.exe
    cp "build/$build/unsigned/$program.exe" "$copy"
    # A mode no new file gets by default: the signed image replaces the file,
    # and must keep the rights an admin gave it (say, writable by a group of admins).
    chmod 0775 "$copy"
    scripts/sign "$work/signer.pfx" --image "$copy" >/dev/null || { test_fail "$build $program: scripts/sign"; continue; }
    mode=$(stat -c %a "$copy")
    if [[ $mode == 775 ]]; then
      test_pass "$build $program: the signed image keeps the original's mode (775)"
    else
      test_fail "$build $program: the signed image keeps the original's mode (775)" "its mode is $mode"
    fi
    if verified=$(osslsigncode verify -in "$copy" -CAfile "$work/ca.pem" 2>&1); then
      test_pass "$build $program: signed, verified against the test CA"
    else
      test_fail "$build $program: signed, verified against the test CA" "the signature does not verify:" "$verified"
    fi
    grep -q "Message digest algorithm *: SHA256" <<<"$verified" || test_fail "$build $program: a SHA-256 digest"
    # What an admin does to compare a signed file with a build of its sources.
    osslsigncode remove-signature -in "$copy" -out "$work/unsigned-$program-$build.exe" >/dev/null 2>&1 || true
    if cmp -s "$work/unsigned-$program-$build.exe" "build/$build/unsigned/$program.exe"; then
      test_pass "$build $program: with the signature removed, the unsigned build byte for byte"
    else
      test_fail "$build $program: with the signature removed, the unsigned build byte for byte"
    fi
    # One byte changed in the middle of the code.
    broken=$work/$program-$build-changed.exe
    cp "$copy" "$broken"
    offset=$(($(stat -c %s "$broken") / 3))
    byte=$(od -An -tu1 -j "$offset" -N1 "$broken" | tr -d ' ')
    printf "\\$(printf '%03o' $(((byte + 1) % 256)))" | dd of="$broken" bs=1 seek="$offset" conv=notrunc status=none
    if osslsigncode verify -in "$broken" -CAfile "$work/ca.pem" >/dev/null 2>&1; then
      test_fail "$build $program: one changed byte breaks the signature" "it still verifies"
    else
      test_pass "$build $program: one changed byte breaks the signature"
    fi
  done
done
# Refusals: nothing signed, the image left as it was.
refusal() {  # name, password, scripts/sign options...
  local name=$1 password=$2
  shift 2
  cp build/win32/unsigned/Updater.exe "$work/refused.exe"
  if UPDATER_SIGN_PASSWORD=$password scripts/sign "$work/signer.pfx" "$@" --image "$work/refused.exe" >/dev/null 2>&1 ||
    ! cmp -s build/win32/unsigned/Updater.exe "$work/refused.exe"; then
    test_fail "$name: nothing signed, the image as it was" "signed, or changed the image"
  else
    test_pass "$name: nothing signed, the image as it was"
  fi
}
refusal "a wrong password" wrong
# Nothing listens on the discard port here: the time-stamp server is asked and fails.
refusal "an unreachable time-stamp server" "$UPDATER_SIGN_PASSWORD" --timestamp http://127.0.0.1:9/

# The password's way to osslsigncode, seen by a stand-in first on PATH that
# records its arguments (what ps shows every user of the machine) and reads
# the password where the real one does (-readpass FILE, or -pass). It signs
# by appending a mark; STANDIN_FAIL makes it fail once it has written part of
# its output.
standin=$work/standin
mkdir -p "$standin"
cat >"$standin/osslsigncode" <<'STANDIN'
#!/usr/bin/env bash
printf '%s\n' "$@" >"$STANDIN_RECORD.arguments"
password='' in='' out=''
while (($#)); do
  case "$1" in
    -readpass) password=$(cat -- "$2"); shift 2 ;;
    -pass) password=$2; shift 2 ;;
    -in) in=$2; shift 2 ;;
    -out) out=$2; shift 2 ;;
    *) shift ;;
  esac
done
printf '%s' "$password" >"$STANDIN_RECORD.password"
[[ $password == "$STANDIN_PASSWORD" ]] || { echo "stand-in: wrong password" >&2; exit 1; }
cat -- "$in" >"$out"
[[ -z ${STANDIN_FAIL:-} ]] || { echo "stand-in: failed" >&2; exit 1; }
printf 'signed by the stand-in' >>"$out"
STANDIN
chmod +x "$standin/osslsigncode"
standin_sign() {  # name, password, fail (empty or 1): sets outcome; non-zero when the password went astray
  local name="$1, through the stand-in: the password in no argument"
  cp build/win32/unsigned/Updater.exe "$work/standin.exe"
  rm -f "$work/record".*
  if PATH=$standin:$PATH STANDIN_RECORD=$work/record STANDIN_PASSWORD=$UPDATER_SIGN_PASSWORD STANDIN_FAIL=$3 \
    UPDATER_SIGN_PASSWORD=$2 scripts/sign "$work/signer.pfx" --image "$work/standin.exe" >/dev/null 2>&1; then
    outcome=signed
  else
    outcome=refused
  fi
  if [[ ! -e $work/record.arguments ]]; then
    test_fail "$name" "the stand-in osslsigncode was not run"
  elif grep -qF -- "$2" "$work/record.arguments"; then
    test_fail "$name" "the password is among osslsigncode's arguments, which every user of the machine can list:" \
      "$(sed 's/^/       /' "$work/record.arguments")"
  elif ! cmp -s <(printf '%s' "$2") "$work/record.password"; then
    test_fail "$name" "osslsigncode was not given the password where it reads it (-readpass FILE or -pass)"
  else
    return 0
  fi
  return 1
}
if standin_sign "the right password" "$UPDATER_SIGN_PASSWORD" ""; then
  if [[ $outcome != signed ]] ||
    ! cmp -s <(cat build/win32/unsigned/Updater.exe && printf 'signed by the stand-in') "$work/standin.exe"; then
    test_fail "the password reaches osslsigncode through no argument; the image replaced by its signed form" \
      "$outcome, not replaced by the stand-in's signed image"
  else
    test_pass "the password reaches osslsigncode through no argument; the image replaced by its signed form"
  fi
fi
for row in "a wrong password|wrong password 1|" "a failed signing|$UPDATER_SIGN_PASSWORD|1"; do
  IFS='|' read -r name password failing <<<"$row"
  standin_sign "$name" "$password" "$failing" || continue
  if [[ $outcome != refused ]] || ! cmp -s build/win32/unsigned/Updater.exe "$work/standin.exe"; then
    test_fail "$name, through the stand-in: the password in no argument, the image as it was" \
      "$outcome, or the image changed"
  else
    test_pass "$name, through the stand-in: the password in no argument, the image as it was"
  fi
done

# The signed program does its whole work.
rm -rf "$delivery" && mkdir -p "$delivery"
cp "$work/Updater-win64.exe" "$delivery/Updater.exe"
workstation_prepare
outcome=$(run_update 'C:\UpdaterSigned\Updater.exe' "$delivery" 2>/dev/null)
if why=$(updated "$outcome"); then
  test_pass "the signed win64 build ran one whole update"
else
  test_fail "the signed win64 build ran one whole update" "$why"
fi
test_done
