#pragma once

namespace testsupport {

// Points HOME and the XDG folders of this test process at a private
// temporary folder, so that no test can reach the user's real settings,
// data or music. Called by the test mains before Qt starts.
void isolateEnvironment();

} // namespace testsupport
