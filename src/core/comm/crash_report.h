// comm/crash_report is the crash facade under its second name: the very same module.
#pragma once
#include "core/comm/firebase_crash.h"

namespace vendrix {
namespace crash_report = firebase_crash;
} // namespace vendrix
