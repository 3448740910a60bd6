#!/usr/bin/env bash
# Makes the signed executables that the signature tests check, all from scratch: a throwaway root
# CA, an intermediate CA and leaf code-signing certificates (openssl), a tiny PE32+ executable
# (x86_64-w64-mingw32-g++) and, when i686-w64-mingw32-g++ is installed, a tiny PE32 one, signed
# with osslsigncode. The certificates' revocation lists are published under CRL_BASE_URL, which the
# caller serves (the tests: a loopback server).
#
#   scripts/make-signed-fixtures.sh OUT_DIR CRL_BASE_URL
#
# OUT_DIR receives:
#   root.pem                      the root to trust
#   crl/root.crl crl/intermediate.crl   DER revocation lists, served as CRL_BASE_URL/root.crl ...
#   signed-cn.exe                 signer "Quenmark" in CN
#   signed-o.exe                  signer "QUENMARK" only in O (another letter case)
#   signed-pe32.exe               as signed-cn.exe, a PE32 image (only with i686-w64-mingw32-g++)
#   other-publisher.exe           another publisher
#   look-alike.exe                "Quenmark Evil Ltd" in CN and O
#   expired.exe                   signer "Quenmark", certificate expired in 2021
#   revoked.exe                   signer "Quenmark", certificate revoked by the intermediate
#   unsigned.exe                  the tiny executable, never signed
#   tampered.exe                  signed-cn.exe with one byte of its code flipped after signing
#   text.exe                      a text file with an ".exe" name
#
# Exit status 2 names a missing tool on stderr ("missing: TOOL"), so tests can skip with a reason.
set -euo pipefail

out=${1:?usage: make-signed-fixtures.sh OUT_DIR CRL_BASE_URL}
crl_base=${2:?usage: make-signed-fixtures.sh OUT_DIR CRL_BASE_URL}
crl_base=${crl_base%/}

for tool in openssl osslsigncode x86_64-w64-mingw32-g++; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done

mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/quenmark-fixtures.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# --- the tiny executables -----------------------------------------------------------------------
cat > tiny.cpp <<'CPP'
// Does nothing and returns 0; no C runtime, so the image stays a few kilobytes.
extern "C" int start() { return 0; }
CPP
x86_64-w64-mingw32-g++ -O2 -s -nostdlib -Wl,--entry=start -Wl,--subsystem,console -o tiny64.exe tiny.cpp
if command -v i686-w64-mingw32-g++ >/dev/null; then
  i686-w64-mingw32-g++ -O2 -s -nostdlib -Wl,--entry=_start -Wl,--subsystem,console -o tiny32.exe tiny.cpp
fi

# --- the certificate authorities ------------------------------------------------------------------
cat > ca.cnf <<'CNF'
[ root_ca ]
dir = ./root
database = $dir/index.txt
new_certs_dir = $dir
serial = $dir/serial
crlnumber = $dir/crlnumber
default_md = sha256
default_crl_days = 3650
policy = any
preserve = yes
unique_subject = no
copy_extensions = none

[ intermediate_ca ]
dir = ./intermediate
database = $dir/index.txt
new_certs_dir = $dir
serial = $dir/serial
crlnumber = $dir/crlnumber
default_md = sha256
default_crl_days = 3650
policy = any
preserve = yes
unique_subject = no
copy_extensions = none

[ any ]
commonName = optional
organizationName = optional
countryName = optional

[ v3_intermediate ]
basicConstraints = critical, CA:true, pathlen:0
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
crlDistributionPoints = URI:$ENV::ROOT_CRL_URL

[ v3_leaf ]
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
crlDistributionPoints = URI:$ENV::INTERMEDIATE_CRL_URL
CNF
export ROOT_CRL_URL="$crl_base/root.crl" INTERMEDIATE_CRL_URL="$crl_base/intermediate.crl"
for ca in root intermediate; do
  mkdir -p "$ca" && : > "$ca/index.txt" && echo 1000 > "$ca/serial" && echo 1000 > "$ca/crlnumber"
done

key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1.key" 2>/dev/null; }
request() { key "$1" && openssl req -new -key "$1.key" -subj "$2" -out "$1.csr"; }
issue() { # name ca extensions [start end]
  local dates=(-days 3650)
  [ $# -ge 5 ] && dates=(-startdate "$4" -enddate "$5")
  openssl ca -batch -notext -config ca.cnf -name "$2" -extensions "$3" "${dates[@]}" \
    -in "$1.csr" -out "$1.pem" 2>/dev/null
}

key root
openssl req -x509 -new -key root.key -subj "/CN=Quenmark Test Root/O=Quenmark Test" -days 3650 -sha256 \
  -addext "basicConstraints=critical,CA:true" -addext "keyUsage=critical,keyCertSign,cRLSign" -out root.pem
cp root.pem root/ca.pem && cp root.key root/ca.key
sed -i 's|^\(\[ root_ca \]\)$|\1\ncertificate = ./root/ca.pem\nprivate_key = ./root/ca.key|' ca.cnf
sed -i 's|^\(\[ intermediate_ca \]\)$|\1\ncertificate = ./intermediate/ca.pem\nprivate_key = ./intermediate/ca.key|' ca.cnf

request intermediate "/CN=Quenmark Test Code Signing CA/O=Quenmark Test"
issue intermediate root_ca v3_intermediate
cp intermediate.pem intermediate/ca.pem && cp intermediate.key intermediate/ca.key

request cn "/CN=Quenmark/O=Code Signing Department/C=DE"
request o "/CN=Installer Signing/O=QUENMARK/C=DE"
request other "/CN=Other Publisher/O=Other Publisher Ltd/C=GB"
request evil "/CN=Quenmark Evil Ltd/O=Quenmark Evil Ltd/C=GB"
request expired "/CN=Quenmark/O=Quenmark/C=DE"
request revoked "/CN=Quenmark/O=Quenmark/C=DE"
for leaf in cn o other evil revoked; do issue "$leaf" intermediate_ca v3_leaf; done
issue expired intermediate_ca v3_leaf 20200101000000Z 20210101000000Z

openssl ca -batch -config ca.cnf -name intermediate_ca -revoke revoked.pem 2>/dev/null
mkdir -p "$out/crl"
openssl ca -batch -config ca.cnf -name root_ca -gencrl -out root.crl.pem 2>/dev/null
openssl ca -batch -config ca.cnf -name intermediate_ca -gencrl -out intermediate.crl.pem 2>/dev/null
openssl crl -in root.crl.pem -outform DER -out "$out/crl/root.crl"
openssl crl -in intermediate.crl.pem -outform DER -out "$out/crl/intermediate.crl"
cp root.pem "$out/root.pem"
cat root.crl.pem intermediate.crl.pem > "$out/crls.pem" # for osslsigncode verify

# --- signing ---------------------------------------------------------------------------------------
sign() { # leaf image output
  cat "$1.pem" intermediate.pem > "$1.chain.pem"
  osslsigncode sign -certs "$1.chain.pem" -key "$1.key" -h sha256 -n "Quenmark fixture" \
    -in "$2" -out "$out/$3" >/dev/null
}
sign cn tiny64.exe signed-cn.exe
sign o tiny64.exe signed-o.exe
sign other tiny64.exe other-publisher.exe
sign evil tiny64.exe look-alike.exe
sign expired tiny64.exe expired.exe
sign revoked tiny64.exe revoked.exe
[ -f tiny32.exe ] && sign cn tiny32.exe signed-pe32.exe
cp tiny64.exe "$out/unsigned.exe"

# One byte of the code (inside the hashed content, before the certificate table) flipped.
cp "$out/signed-cn.exe" "$out/tampered.exe"
python3 - "$out/tampered.exe" <<'PY'
import struct, sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
pe = struct.unpack_from("<I", data, 0x3C)[0]
sections = struct.unpack_from("<H", data, pe + 6)[0]
table = pe + 24 + struct.unpack_from("<H", data, pe + 20)[0]
for i in range(sections):
    raw_size, raw_pointer = struct.unpack_from("<II", data, table + 40 * i + 16)
    if raw_size:
        data[raw_pointer] ^= 0xFF
        break
open(path, "wb").write(data)
PY

printf 'This is a text file, not a program.\r\n' > "$out/text.exe"
echo "fixtures in $out"
