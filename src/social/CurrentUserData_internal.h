// What the parts of CurrentUserData share among their own files.
#pragma once

namespace vendrix::CurrentUserData::detail {

// Forget the merge and the upload queue (a new run).
void resetMergeState();
void resetSyncState();
// Runs the callers that waited for a merge's decision, once none is deciding.
void flushAfterMerge();

} // namespace vendrix::CurrentUserData::detail
