#!/usr/bin/env bash
# The driver's own checks, without the app: a seeded state reads back as the
# same patch, and another patch, a lost property or a lost state is told apart.
# shellcheck source=tests/app/app_rig.sh
source "$(dirname "$0")/app_rig.sh"

rig_begin
rig_seed --preset 5 --patch-name "Kept"
rig_expect_seeded_patch
rig_expect_fact "property.patchName=Kept"
rig_expect_fact "windowX=100"

"$VELUNK_APP_DRIVER" seed --preset 20 --patch-name "Kept"
rig_expect_other_patch
grep -q "^differs: cables" "$RIG_DIR/compare.txt" || rig_fail "a different factory patch's cables went unnoticed"

"$VELUNK_APP_DRIVER" seed --preset 5
rig_expect_other_patch
grep -q "^differs: property patchName" "$RIG_DIR/compare.txt" || rig_fail "a lost patch name went unnoticed"

rm -f "$("$VELUNK_APP_DRIVER" settings-path)"
status=0
"$VELUNK_APP_DRIVER" compare "$RIG_DIR/seeded.xml" 2>/dev/null || status=$?
[ "$status" -eq 1 ] || rig_fail "a missing settings file compared with status $status"
rig_pass
