// What every web view of the program shares: the program's scheme, registered before the
// application object exists, and the two profiles. Both profiles are off the record (no
// cookies, cache or history on disk); the local one serves the program's own scheme, the
// remote one does not know it.
#pragma once

class QWebEngineProfile;

namespace vexa::web {

// Sets the environment variable that Qt WebEngine would add once it starts, registers the
// program's scheme and asks for shared graphics contexts. Must run before the application
// object is made; this module also runs it while the program starts up.
void PrepareWebEngine();

// The profile of the program's own pages (user-interface thread).
QWebEngineProfile* LocalProfile();
// The profile of remote pages.
QWebEngineProfile* RemoteProfile();

}  // namespace vexa::web
