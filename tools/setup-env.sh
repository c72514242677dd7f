# Shared by ./test and ./run: installs the Debian packages the build needs, only those missing.
DK_PACKAGES=(cmake ninja-build g++ ccache pkg-config libgtest-dev libgmock-dev libbenchmark-dev
             qt6-base-dev fonts-liberation2 fonts-liberation xvfb xauth openbox xdg-utils libxcb1-dev
             qt6-translations-l10n zlib1g-dev
             python3 python3-dbfread libdbd-xbase-perl)

dk_install_packages() {
    local missing=()
    for p in "${DK_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if ((${#missing[@]})); then
        echo "installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo=sudo
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

dk_jobs() {
    nproc 2>/dev/null || echo 2
}
