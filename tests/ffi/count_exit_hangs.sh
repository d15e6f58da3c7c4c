#!/bin/sh
# Runs each command line given RUNS times under Wine, each run limited to 60 s, and prints how
# many runs passed, hung (ended by the limit) and failed otherwise. Exit status 1 when a run failed
# otherwise, 0 however many hung: the hangs are what is counted.
#   count_exit_hangs.sh <runs> <command line>...
runs=$1
shift
status=0
for command in "$@"; do
    passed=0 hung=0 failed=0 i=0
    while [ "$i" -lt "$runs" ]; do
        i=$((i + 1))
        # shellcheck disable=SC2086 # the command line is split into its words on purpose
        timeout 60 wine $command >/dev/null 2>&1
        case $? in
            0) passed=$((passed + 1)) ;;
            124) hung=$((hung + 1)) ;;
            *) failed=$((failed + 1)) status=1 ;;
        esac
    done
    echo "$command: $runs runs, $passed passed, $hung hung, $failed failed otherwise"
done
exit $status
