#!/usr/bin/env bash
# The Slurm recipe of the README, run for real on a one-node cluster started here: munged, the
# controller (slurmctld) and the node daemon (slurmd) on this machine with a private
# configuration (no cgroups, no accounting database), all under WORK_DIR. The PDF files under
# FOLDER (default /usr/share/doc) are listed NUL-separated, the list cut into SHARDS shards,
# and one array job runs folioscope-cli csv --jsonl --files-from SHARD -0 on each; once it is
# done the shards' outputs are merged in order and checked equal to one run over the whole
# list. The daemons this script started are stopped at the end, whatever happens.
#
#   scale/slurm.sh [FOLDER] [CLI]      CLI defaults to build/bin/folioscope-cli
#
# Environment: WORK_DIR (default /tmp/folioscope-scale-slurm), SHARDS (default 4), PORT (the
# controller's port, default 16817; the node daemon uses PORT + 1). Runs as root (the daemons
# run as the user who starts them). Needs slurm-wlm and munge (apt-get install slurm-wlm munge).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
folder="${1:-/usr/share/doc}"
cli="$(realpath "${2:-$root/build/bin/folioscope-cli}")"
work="${WORK_DIR:-/tmp/folioscope-scale-slurm}"
shards="${SHARDS:-4}"
port="${PORT:-16817}"
for tool in munged slurmctld slurmd sbatch squeue sinfo scontrol; do
  command -v "$tool" > /dev/null ||
    { echo "missing: $tool (apt-get install slurm-wlm munge)" >&2; exit 1; }
done
[ -x "$cli" ] || { echo "missing: $cli (build first)" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"/{munge,state,spool,shards,out,logs}
chmod 700 "$work/munge"
node="$(hostname -s)"

# ---- munge: a key and a socket of this run's own --------------------------------------------
dd if=/dev/urandom bs=1 count=1024 of="$work/munge/munge.key" status=none
chmod 400 "$work/munge/munge.key"
munged --force --key-file="$work/munge/munge.key" --socket="$work/munge/munge.sock" \
  --pid-file="$work/munge/munged.pid" --log-file="$work/munge/munged.log" \
  --seed-file="$work/munge/munged.seed"

stop_daemons() {
  for pidfile in "$work/slurmd.pid" "$work/slurmctld.pid" "$work/munge/munged.pid"; do
    if [ -s "$pidfile" ]; then
      pid=$(cat "$pidfile")
      kill "$pid" 2> /dev/null || true
      for _ in $(seq 50); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
    fi
  done
}
trap stop_daemons EXIT

# ---- slurm.conf: one node, this machine, no cgroups --------------------------------------------
cpus=$(nproc)
memory=$(( $(awk '/MemTotal/ {print $2}' /proc/meminfo) / 1024 / 2 ))
cat > "$work/slurm.conf" << CONF
ClusterName=folioscope
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$port
SlurmdPort=$((port + 1))
SlurmUser=$(id -un)
SlurmdUser=$(id -un)
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$work/munge/munge.sock
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/logs/slurmctld.log
SlurmdLogFile=$work/logs/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
MpiDefault=none
ReturnToService=2
NodeName=$node NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=$memory State=UNKNOWN
PartitionName=local Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF="$work/slurm.conf"
slurmctld -f "$SLURM_CONF"
slurmd -f "$SLURM_CONF"
# The node is usable once the controller has heard from it.
for _ in $(seq 100); do
  state=$(sinfo -h -n "$node" -o '%t' 2> /dev/null || true)
  case "$state" in idle*|mix*|alloc*) break ;; esac
  sleep 0.2
done
echo "cluster: node $node is ${state:-unreachable}"
case "$state" in idle*|mix*|alloc*) ;; *)
  echo "the node did not come up; see $work/logs" >&2; tail -n 20 "$work"/logs/*.log >&2; exit 1 ;;
esac

# ---- the list and its shards: whole paths, in order -------------------------------------------
find "$folder" -name '*.pdf' -print0 > "$work/list0"
paths=$(tr -cd '\0' < "$work/list0" | wc -c)
python3 - "$work/list0" "$work/shards" "$shards" << 'PY'
import sys
paths = open(sys.argv[1], "rb").read().split(b"\0")[:-1]
count = int(sys.argv[3])
size = -(-len(paths) // count)
for i in range(count):
    with open(f"{sys.argv[2]}/shard-{i}", "wb") as f:
        f.write(b"".join(p + b"\0" for p in paths[i * size:(i + 1) * size]))
PY

# ---- the recipe: one array task per shard -------------------------------------------------------
cat > "$work/folioscope-array.sh" << JOB
#!/bin/sh
#SBATCH --job-name=folioscope
#SBATCH --array=0-$((shards - 1))
#SBATCH --cpus-per-task=1
#SBATCH --output=$work/out/task-%a.err
exec "$cli" csv --jsonl --jobs 1 --files-from "$work/shards/shard-\$SLURM_ARRAY_TASK_ID" -0 \\
  --log "$work/out/shard-\$SLURM_ARRAY_TASK_ID.log" "$work/out/shard-\$SLURM_ARRAY_TASK_ID.jsonl"
JOB
start=$(date +%s.%N)
job=$(sbatch --parsable --wait "$work/folioscope-array.sh")
slurm_s=$(echo "$(date +%s.%N) - $start" | bc)
for ((i = 0; i < shards; i++)); do
  [ -f "$work/out/shard-$i.jsonl" ] || { echo "task $i wrote nothing:" >&2; cat "$work/out/task-$i.err" >&2; exit 1; }
done
for ((i = 0; i < shards; i++)); do cat "$work/out/shard-$i.jsonl"; done > "$work/merged.jsonl"

# ---- one run over the whole list --------------------------------------------------------------
"$cli" csv --jsonl --files-from "$work/list0" -0 "$work/whole.jsonl"
lines=$(wc -l < "$work/whole.jsonl")
echo "$paths paths under $folder; array job $job of $shards tasks: $(printf '%.2f' "$slurm_s") s; $lines JSON lines"
if cmp -s "$work/merged.jsonl" "$work/whole.jsonl"; then
  echo "merged output equals the single run: yes"
else
  echo "merged output equals the single run: NO" >&2
  exit 1
fi
