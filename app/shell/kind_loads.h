// One load of one data kind of the current session into the device library's cache, under
// that kind's lock. Each returns the data system's result (0 loaded, 1 failed, 2
// cancelled); without a session the load fails. Each sets its "loaded" flag after the
// attempt.
#pragma once

int LoadContactsLocked();
int LoadCallRecordsLocked();
int LoadShortMsgsLocked();
int LoadMmsLocked();
int LoadAppsLocked();
// The photo system answers true also for a cancelled load.
bool LoadPhotosLocked();
// 0 loaded, 1 not; the themes flag is set only by a successful load.
int LoadThemesLocked();
