#!/usr/bin/env bash
# Installs the Debian package as a lab would (apt-get install ./kelvora_*.deb), checks the
# installed manual pages, desktop entry, metadata and shell completion, runs a dry run with
# kelvora-cli and the desktop program offscreen from /usr/bin, checks that they wrote nothing
# under /usr, then purges the package and checks that none of its files
# remain. Needs root; refuses to touch a kelvora that was installed before.
#
#   tools/check-package.sh build/package/kelvora_VERSION_ARCH.deb
set -euo pipefail

fail() {
  echo "check-package: $*" >&2
  exit 1
}
say() { printf '\033[1m==> %s\033[0m\n' "$*" >&2; }

[[ $# -eq 1 && -f $1 ]] || fail "usage: tools/check-package.sh PACKAGE.deb"
[[ $(id -u) -eq 0 ]] || fail "installing the package needs root"
deb=$(realpath "$1")
if dpkg-query -W -f='${Status}' kelvora 2>/dev/null | grep -q ' installed$'; then
  fail "kelvora is installed already; this check installs and purges it, so remove it first"
fi

work=$(mktemp -d)
installed=0
cleanup() {
  if ((installed)); then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -q kelvora >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

say "installing $deb"
DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" >"$work/apt.log" 2>&1 || {
  cat "$work/apt.log" >&2
  fail "apt-get install failed"
}
installed=1
dpkg -L kelvora >"$work/files"
version=$(dpkg-deb -f "$deb" Version)

say "checking the installed files"
[[ $(command -v kelvora-cli) == /usr/bin/kelvora-cli ]] || fail "kelvora-cli is not /usr/bin/kelvora-cli"
[[ $(/usr/bin/kelvora-cli --version) == "kelvora-cli $version" ]] || fail "kelvora-cli --version is not $version"
[[ $(/usr/bin/kelvora --version) == "kelvora $version" ]] || fail "kelvora --version is not $version"
if [[ ! -e /usr/share/man/man1/kelvora-cli.1.gz ]] && grep -qs '^path-exclude=/usr/share/man' /etc/dpkg/dpkg.cfg.d/*; then
  say "dpkg is set to leave out manual pages on this machine: not checking them"
else
  for page in kelvora kelvora-cli; do
    man -w "$page" >/dev/null || fail "no manual page $page(1)"
    MANWIDTH=80 man "$page" 2>&1 >/dev/null | grep . && fail "man $page printed warnings"
  done
fi
desktop-file-validate /usr/share/applications/org.kelvora.Kelvora.desktop || fail "desktop entry"
appstreamcli validate --no-net --strict /usr/share/metainfo/org.kelvora.Kelvora.metainfo.xml >/dev/null ||
  fail "AppStream metadata"
[[ -f /usr/share/icons/hicolor/256x256/apps/kelvora.png ]] || fail "no icon"
if [[ -f /usr/share/bash-completion/bash_completion ]]; then
  completed=$(bash -c 'source /usr/share/bash-completion/bash_completion
    _completion_loader kelvora-cli
    COMP_WORDS=(kelvora-cli r); COMP_CWORD=1; _kelvora_cli; echo "${COMPREPLY[*]}"')
  [[ $completed == *run* && $completed == *report* ]] || fail "kelvora-cli r<TAB> gave '$completed'"
fi

say "running the installed programs"
home=$work/home
mkdir -p "$home"
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_STATE_HOME=$home/.local/state
touch "$work/stamp"
# A fresh machine: the simulated chamber and the starter profile, run at 100 000 times
# real time and stopped after 30 minutes of run time (exit status 3).
status=0
/usr/bin/kelvora-cli run --speed 100000 --until-minutes 30 >"$work/run.log" 2>&1 || status=$?
[[ $status -eq 3 ]] || {
  cat "$work/run.log" >&2
  fail "the dry run ended with $status, not 3"
}
compgen -G "$home/Kelvora/Data/Default/*.qcd" >/dev/null || fail "the dry run saved no data file"
QT_QPA_PLATFORM=offscreen /usr/bin/kelvora --new-instance --no-splash --screenshot-delay 1000 \
  --screenshot "$work/main.png" >"$work/gui.log" 2>&1 || {
  cat "$work/gui.log" >&2
  fail "the desktop program failed"
}
[[ -s $work/main.png ]] || fail "the desktop program saved no picture"
written=$(find /usr -xdev -newer "$work/stamp" -print)
[[ -z $written ]] || fail "the programs wrote under /usr: $written"

say "purging the package"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -q kelvora >"$work/apt.log" 2>&1 || {
  cat "$work/apt.log" >&2
  fail "apt-get purge failed"
}
installed=0
if dpkg-query -W -f='${Status}' kelvora 2>/dev/null | grep -q 'installed'; then fail "kelvora is still installed"; fi
left=""
while read -r path; do
  [[ -f $path || -L $path ]] && left+=" $path"
done <"$work/files"
[[ -z $left ]] || fail "left behind:$left"
[[ ! -e /usr/share/kelvora ]] || fail "/usr/share/kelvora is left behind"
say "package $version installed, ran, and was purged cleanly"
