# Sourced by the kernel counter scripts: the kernel they use is Debian's, the one whose headers
# linux-headers-amd64 installs, so that image, headers and source always match.

kernel_abi() {
  dpkg-query -W -f='${Depends}' linux-headers-amd64 2>/dev/null |
    sed -n 's/^linux-headers-\([0-9][^ ,]*\)-amd64.*/\1/p'
}

# The folder tools/install-deps.sh unpacks the kernel image into.
kernel_image_dir() {
  echo "$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/.cache/kernel-image/$1"
}
