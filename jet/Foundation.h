// The foundation as the Jet provider's code sees it: every name of namespace base (status values,
// typed values, calendar, code pages, the file environment) is visible unqualified inside
// namespace jet and the namespaces nested in it. Included by each file of jet/ that uses them.
#pragma once

namespace base {}

namespace jet {
using namespace ::base;  // NOLINT(google-build-using-namespace): the provider is written on base
}  // namespace jet
