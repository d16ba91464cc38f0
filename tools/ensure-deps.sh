# Installs the Debian packages the build needs, when any is missing (lld only
# links faster).
vk_packages=(cmake ninja-build g++ lld qt6-base-dev qt6-serialport-dev libssl-dev libgl-dev xvfb xauth fonts-liberation fonts-dejavu-core)
vk_missing=()
for p in "${vk_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || vk_missing+=("$p")
done
if ((${#vk_missing[@]})); then
    echo "installing: ${vk_missing[*]}"
    SUDO=""
    [[ $(id -u) -ne 0 ]] && SUDO=sudo
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${vk_missing[@]}" >/dev/null
fi
