#pragma once

// What the next process of the app finds: no notice pending from this one,
// and the app's own settings read again from the disk (after another home
// has been in use). For the tests of notices told once across starts.

#include "presets/UserFolderFixture.h"
#include "settings/AppSettings.h"
#include "settings/SettingsCheck.h"

namespace velunk::test
{
inline void asIfANewProcess()
{
    settings::takePendingNotice();
    TemporaryHome elsewhere;
    settings::appSettings();
}
} // namespace velunk::test
