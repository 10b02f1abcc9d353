#!/usr/bin/env bash
# Counts the PowerPC instructions that the receiver's own core executes for the
# menu and for a whole run, in the 405 build (build/ppc/tarvo): the binary boots
# in the PowerPC VM (tools/vm, an e500v2 core without FPU) under a QEMU TCG
# plugin (bench/insn_count.c) that counts every instruction executed in the
# program's own code and the C library linked into it, not the kernel's nor
# those of the commands it runs, and logs the calls of a few functions with the
# running count. The counts are the program's, so they do not depend on the
# emulator's speed or the machine's load; the VM's timing only paces the keys.
#
#   bash bench/receiver_instructions.sh      (needs the ppc preset built)
#
# The receiver: a DM7020 with eight images, the first one recorded. Keys from
# the menu's appearance: down four times (the highlight moves), down twice more
# (the list scrolls), hide and hide again (the effect away and back), OK.
set -euo pipefail
bench=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$bench/.." && pwd)
here=$repo/tools/vm
. "$here/lib.sh"
. "$here/run.sh"

bash "$here/setup.sh"
build=$repo/build/ppc
[ -x "$build/tarvo" ] || vm_fail "$build/tarvo missing: build the ppc preset first"
syscalls=$repo/docs/linux-2.4-ppc-syscalls.txt
runs=${TARVO_BENCH_RUNS:-$repo/build/bench-vm}
rm -rf "$runs"
mkdir -p "$runs"
vm_prepare

# tarvo linked once more from the same objects with the same command, its code
# moved to 0x30000000, where no other program of the VM has any (busybox is at
# 0x10000000): the plugin counts that range alone. The instructions are the same.
link=$(cd "$build" && ninja -t commands tarvo | tail -n 1)
link=${link#: && }
link=${link%% && *}
read -ra words <<<"$link"
command=()
for ((i = 0; i < ${#words[@]}; i++)); do
  command+=("${words[i]}")
  if [ "${words[i]}" = -o ]; then
    command+=("$runs/tarvo")
    i=$((i + 1))
  fi
done
(cd "$build" && "${command[@]}" -Wl,-Ttext-segment=0x30000000) || vm_fail "tarvo does not link at 0x30000000"
tarvo=$runs/tarvo
text=$(powerpc-linux-gnu-objdump -h "$tarvo" | awk '$2 == ".text" { print $3 }')
shipped=$(powerpc-linux-gnu-objdump -h "$build/tarvo" | awk '$2 == ".text" { print $3 }')
[ "$text" = "$shipped" ] || vm_fail "the moved tarvo's code ($text bytes) is not the shipped one's ($shipped)"

gcc -shared -fPIC -O2 -Wall -Wextra -Werror -o "$runs/insn_count.so" "$bench/insn_count.c" ||
  vm_fail "the plugin does not build"

# The functions whose calls mark the phases.
marks=(TarvoMain RunMenu WaitKey RcPoll FBHideScreen FBDissolvePass)
declare -A address
plugin="$runs/insn_count.so,out=$runs/events,low=0x30000000,high=0x40000000"
for m in "${marks[@]}"; do
  a=$(powerpc-linux-gnu-nm -C "$tarvo" | awk -v m="$m(" '$2 ~ /^[Tt]$/ && index($3, m) == 1 && !found { print $1; found = 1 }')
  [ -n "$a" ] || vm_fail "no function $m in tarvo"
  address[$m]=0x$a
  plugin="$plugin,mark=0x$a"
done

media=$runs/media
for name in alpha bravo charlie delta echo foxtrot golf hotel; do
  vm_image "$media/hdd/tarvo/$name" "$name" sbin/init
done
LAUNCH= SHOT= HOLD= MODEL=type=DM7020 MEDIA="hdd:$media/hdd" PLUGIN=$plugin
CONFIG=$(printf '1.9\nalpha\nalpha\nyes\nno\nno\nno\nno\n')
KEYS="2:down 1:down 1:down 1:down 1:down 1:down 1:hide 4:hide 3:ok"
TARVO_VM_TIME_LIMIT=${TARVO_VM_TIME_LIMIT:-180}
vm_time_limit=$TARVO_VM_TIME_LIMIT
vm_boot menu
grep -qF "tarvo-vm: image golf started by /sbin/init inside its root" "$runs/menu/console.log" ||
  vm_fail "the run did not boot golf (console: $runs/menu/console.log)"
grep -q ' total$' "$runs/events" || vm_fail "the plugin wrote no total (events: $runs/events)"

# The phases, from the events: "COUNT enter|leave ADDRESS". The hide effect
# away runs from its start to its first poll of the remote (the wait for the
# hide key again); back, the passes that bring the screen back (the away passes
# are built into FBHideScreen, so the last 64 calls of FBDissolvePass).
awk -v main="${address[TarvoMain]}" -v menu="${address[RunMenu]}" -v wait="${address[WaitKey]}" \
  -v poll="${address[RcPoll]}" -v hide="${address[FBHideScreen]}" -v pass="${address[FBDissolvePass]}" '
  function row(what, n) { printf "%-62s %12d\n", what, n }
  $2 == "enter" && $3 == main { start = $1 }
  $2 == "leave" && $3 == main { whole = $1 - start }
  $2 == "enter" && $3 == menu { menuStart = $1 }
  $2 == "enter" && $3 == wait {
    waits++
    if (waits == 1) first = $1 - menuStart; else step[waits - 1] = $1 - left
    waitStart = $1
  }
  $2 == "leave" && $3 == wait { left = $1; waited += $1 - waitStart }
  $2 == "enter" && $3 == hide { hideStart = $1; hiding = 1 }
  $2 == "enter" && $3 == poll && hiding == 1 { away = $1 - hideStart; hiding = 2 }
  $2 == "enter" && $3 == pass { passStart = $1 }
  $2 == "leave" && $3 == pass { passes++; passCost[passes] = $1 - passStart }
  $2 == "total" { total = $1 }
  END {
    if (waits < 8 || passes < 64 || !whole || !away) {
      print "incomplete events: " waits " waits, " passes " passes" > "/dev/stderr"
      exit 1
    }
    for (i = passes - 63; i <= passes; i++) back += passCost[i]
    row("menu, first frame (from RunMenu to its first wait for a key)", first)
    for (i = 1; i <= 4; i++) row("highlight move " i " (from a key to the next wait)", step[i])
    for (i = 5; i <= 6; i++) row("scroll step " i - 4 " (from a key to the next wait)", step[i])
    row("hide effect away (the screen copied, 64 passes)", away)
    row("hide effect back (64 passes)", back)
    row("whole run, TarvoMain, the waits for keys left out", whole - waited)
    row("whole run, TarvoMain, as it ran (the waits included)", whole)
    row("every instruction of the program, start-up and exit included", total)
  }' "$runs/events" | tee "$runs/figures.txt"
