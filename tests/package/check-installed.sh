#!/usr/bin/env bash
# check-installed.sh WORK HERE VERSION: the install, remove and purge checks
# of check-packages.sh, run by it inside private mount and network
# namespaces.  WORK holds debs/ and receives the logs; HERE is this folder.
# The overlay's upper folder lives on a tmpfs of this mount namespace, so
# it vanishes with the namespace.
set -euo pipefail
work=$1 here=$2 version=$3
overlay=$work/overlay
root=$overlay/root
triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
packages=(python3-namer namer namerd libzizovedi-dev libzizovedi1)

fail() { echo "check-installed: $*" >&2; exit 1; }
in_root() { chroot "$root" "$@"; }
need() { for path; do [[ -e $root$path || -L $root$path ]] || fail "missing $path"; done; }
gone() { for path; do [[ ! -e $root$path && ! -L $root$path ]] || fail "$path is still there"; done; }

mount --make-rprivate /
mkdir -p "$overlay"
mount -t tmpfs tmpfs "$overlay"
mkdir "$overlay"/{upper,scratch,root}
mount -t overlay overlay \
  -o "lowerdir=/,upperdir=$overlay/upper,workdir=$overlay/scratch" "$root"
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount -t tmpfs tmpfs "$root/tmp"
mount -t tmpfs tmpfs "$root/run"
printf '#!/bin/sh\nexit 101\n' > "$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
mkdir "$root/tmp/debs"
for package in "${packages[@]}"; do
  cp "$work/debs/${package}_${version}_"*.deb "$root/tmp/debs/"
done

# Installing: the one command of the README.
in_root env DEBIAN_FRONTEND=noninteractive \
  sh -c 'apt-get install -y -q /tmp/debs/*.deb' >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "apt-get install failed"; }

need /usr/lib/"$triplet"/libzizovedidll.so.1 /usr/lib/"$triplet"/libzizovedidll.so \
  /usr/include/zizovedi/zizovedi.h /usr/lib/"$triplet"/pkgconfig/zizovedi.pc \
  /usr/lib/"$triplet"/cmake/zizovedi/zizovedi-config.cmake \
  /usr/bin/namer /usr/bin/namerd /lib/systemd/system/namerd.service \
  /etc/systemd/system/multi-user.target.wants/namerd.service \
  /etc/namerd/namerd.json /etc/namerd/users \
  /usr/share/man/man1/namer.1.gz /usr/share/man/man8/namerd.8.gz \
  /usr/share/man/man5/namerd.json.5.gz /usr/share/man/man3/zizovedi.3.gz \
  /usr/share/bash-completion/completions/namer \
  /usr/share/namer/schema/discover.schema.json /usr/share/namer/schema/common.schema.json \
  /usr/share/bash-completion/completions/namerd \
  /usr/lib/"$triplet"/wireshark/plugins/namer.lua
[[ $(in_root namer --version) == "namer $version" ]] || fail "namer --version"
[[ $(in_root namerd --version) == "namerd $version" ]] || fail "namerd --version"
grep -q ' /etc/namerd/namerd.json ' <<<"$(in_root dpkg-query -W -f='${Conffiles}\n' namerd)" ||
  fail "/etc/namerd/namerd.json is not a conffile"
in_root getent passwd namerd >/dev/null || fail "no system user namerd"
users_mode=$(in_root stat -c '%U:%G %a' /etc/namerd/users)
[[ $users_mode == "root:namerd 640" ]] || fail "/etc/namerd/users is $users_mode"
in_root systemd-analyze verify /lib/systemd/system/namerd.service ||
  fail "systemd-analyze rejects the unit"
# The unit with the hooks' drop-in of the documentation folder, as systemd
# would merge them.
need /usr/share/doc/namerd/hooks-net-admin.conf
mkdir "$root/tmp/with-hooks"
cat "$root/lib/systemd/system/namerd.service" \
  "$root/usr/share/doc/namerd/hooks-net-admin.conf" >"$root/tmp/with-hooks/namerd.service"
in_root systemd-analyze verify /tmp/with-hooks/namerd.service ||
  fail "systemd-analyze rejects the unit with hooks-net-admin.conf"
# The sandbox: systemd's own exposure score of each unit, at most 2.0.
# systemd before 250 cannot score a unit file that is not loaded; then the
# unit must at least hold no capability.
check_exposure() {  # check_exposure UNIT_FILE NAME (NAME: as systemd names it)
  if in_root systemd-analyze security --help | grep -q -- '--offline'; then
    # The line starts with an arrow, "→" or "->" depending on the locale.
    exposure=$(in_root systemd-analyze security --offline=yes "$1" |
      sed -n "s/^.* Overall exposure level for $2: \([0-9.]*\).*/\1/p")
    [[ -n $exposure ]] || fail "no exposure level of $2 from systemd-analyze security"
    echo "check-installed: $2 exposure $exposure"
    awk -v e="$exposure" 'BEGIN { exit !(e <= 2.0) }' ||
      fail "$2 exposure $exposure is above 2.0"
  else
    echo "check-installed: systemd-analyze security has no --offline; checking the capabilities only"
    grep -qx 'CapabilityBoundingSet=' "$root$1" &&
      ! grep -q '^AmbientCapabilities=' "$root$1" ||
      fail "$2 grants capabilities"
  fi
}
check_exposure /lib/systemd/system/namerd.service namerd.service
# The watch agent's template, as an instance.
need /lib/systemd/system/namer-watch@.service /usr/share/doc/namer/watch.conf.example
in_root systemd-analyze verify /lib/systemd/system/namer-watch@.service ||
  fail "systemd-analyze rejects namer-watch@.service"
cp "$root/lib/systemd/system/namer-watch@.service" "$root/tmp/namer-watch@site1.service"
check_exposure /tmp/namer-watch@site1.service 'namer-watch@site1.service'
in_root bash -c 'source /usr/share/bash-completion/completions/namer && complete -p namer' \
  >/dev/null || fail "the namer completion does not load"
# The Python client imports, from the system's folder, and finds namer.
client=$(in_root /usr/bin/python3 -I -c \
  'import namer; print(namer.__file__, namer.Namer().path)') || fail "python3 cannot import namer"
[[ $client == "/usr/lib/python3/dist-packages/namer/__init__.py /usr/bin/namer" ]] ||
  fail "the Python client: $client"

# The packaged configuration starts namerd as its unit would, here on the
# loopback of this private network namespace (which has no hardware
# address, hence --mac); it stops cleanly on SIGTERM.
ip link set lo up
ip route add 255.255.255.255/32 dev lo
status=0
timeout --preserve-status -s TERM 3 chroot --userspec=namerd:namerd "$root" \
  namerd --config /etc/namerd/namerd.json --interface lo --mac 02:00:00:00:00:01 \
  >"$work/namerd.log" 2>&1 || status=$?
((status == 0)) || { cat "$work/namerd.log"; fail "namerd with the packaged configuration: status $status"; }

# The watch agent with the example's options (on lo), as an unprivileged
# user like its unit's: /metrics answers.
options=$(sed -n 's/^NAMER_WATCH_OPTIONS="\(.*\)"$/\1/p' "$root/usr/share/doc/namer/watch.conf.example")
chroot --userspec=nobody:nogroup "$root" namer watch ${options/eth0/lo} --duration 3 \
  >"$work/watch.log" 2>&1 &
watcher=$!
metrics=
for _ in $(seq 20); do
  metrics=$(curl -sf http://127.0.0.1:9469/metrics) && break
  sleep 0.1
done
wait "$watcher" || true
grep -q '^namer_build_info{version="'"$version"'"} 1$' <<<"$metrics" ||
  { cat "$work/watch.log"; fail "no /metrics from namer watch with the example's options"; }

# A host built against libzizovedi-dev, through pkg-config and through the
# CMake package, runs against libzizovedi1.
mkdir -p "$root/tmp/host/cmake"
cp "$here/LinkedHost.c" "$root/tmp/host/"
cat > "$root/tmp/host/cmake/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(linked_host C)
find_package(zizovedi 1 REQUIRED)
add_executable(host ../LinkedHost.c)
target_link_libraries(host PRIVATE zizovedi::zizovedidll)
CMAKE
in_root sh -c 'cd /tmp/host && cc -std=c99 -Wall -Wextra -Werror -o host LinkedHost.c \
  $(pkg-config --cflags --libs zizovedi)' || fail "pkg-config build failed"
in_root sh -c 'cmake -S /tmp/host/cmake -B /tmp/host/cmake/build -G Ninja >/dev/null &&
  cmake --build /tmp/host/cmake/build >/dev/null' || fail "CMake build failed"
for host in /tmp/host/host /tmp/host/cmake/build/host; do
  libraries=$(in_root ldd "$host")
  grep -Eq "libzizovedidll.so.1 => (/usr)?/lib/$triplet/libzizovedidll.so.1 " <<<"$libraries" ||
    fail "$host does not load the packaged library: $libraries"
  [[ $(in_root "$host") == "linked-host ok" ]] || fail "$host failed"
done

# Removing keeps the configuration and the unit's enablement; purging takes
# them away.
in_root dpkg --remove "${packages[@]}" >"$work/remove.log" 2>&1 ||
  { cat "$work/remove.log"; fail "dpkg --remove failed"; }
gone /usr/bin/namerd /usr/bin/namer /usr/lib/"$triplet"/libzizovedidll.so.1
need /etc/namerd/namerd.json /etc/namerd/users
in_root dpkg --purge "${packages[@]}" >"$work/purge.log" 2>&1 ||
  { cat "$work/purge.log"; fail "dpkg --purge failed"; }
gone /etc/namerd /etc/systemd/system/multi-user.target.wants/namerd.service

# Nothing left behind: every entry of the overlay's upper folder is a
# bookkeeping file of dpkg, apt or the user database, the policy-rc.d of
# this check, or already existed
# in this machine's root; and nothing that existed was deleted.
left=()
while IFS= read -r -d '' entry; do
  path=${entry#"$overlay/upper"}
  case $path in
    /var/lib/dpkg/* | /var/lib/apt/* | /var/cache/* | /var/log/* | /etc/ld.so.cache | \
    /etc/passwd* | /etc/group* | /etc/shadow* | /etc/gshadow* | /etc/.pwd.lock | \
    /usr/sbin/policy-rc.d) continue ;;
  esac
  if [[ -c $entry ]]; then
    left+=("deleted $path")
  elif [[ ! -e $path && ! -L $path ]]; then
    left+=("$path")
  fi
done < <(find "$overlay/upper" -mindepth 1 -print0)
((${#left[@]} == 0)) || fail "left behind after purge: ${left[*]}"
