/* casesync.h: the two entry points of the case-exchange plug-in
 * (libcasesync.so) and the way a host hands over its local database.
 *
 * A host loads the plug-in (it needs libpublicdll.so, the host's shared
 * services, at load time), fills the shared data record through
 * libpublicdll, and calls an entry point on its user-interface thread. The
 * call shows one modal window and returns when the user closes it.
 *
 * Ownership: the host owns the connection named by CsHostConnection before,
 * during and after the call; the plug-in runs its statements on it but never
 * opens, closes or frees it. Nothing the plug-in creates outlives the call.
 *
 * Threads: the host's user-interface thread only (the thread that owns the
 * QApplication when the host has one). The calls are not re-entrant.
 *
 * Plain C so that any host can call it; no exception or other C++ construct
 * crosses this boundary.
 */
#ifndef CASESYNC_CASESYNC_H
#define CASESYNC_CASESYNC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(CASESYNC_BUILDING_PLUGIN)
#define CASESYNC_API __attribute__((visibility("default")))
#else
#define CASESYNC_API
#endif

/* What kind of handle CsHostConnection.handle is. */
typedef enum CsHostConnectionKind {
  CS_HOST_SQLITE = 1, /* a sqlite3 * opened by the host (the embedded default) */
  CS_HOST_ODBC = 2    /* an SQLHDBC connected by the host through unixODBC */
} CsHostConnectionKind;

/* The host's open connection to its local database. */
typedef struct CsHostConnection {
  int32_t kind;  /* a CsHostConnectionKind */
  void *handle;  /* sqlite3 * or SQLHDBC; borrowed for the duration of the call */
} CsHostConnection;

/* Opens the case transfer window. `hostWindow` is the host's native
 * application window (0 when it has none); the window is shown as its
 * transient child. Returns 1 once the window was shown and closed, whatever
 * was exchanged in it; 0 when the window could not be created or shown (a
 * missing or unusable connection, an unreadable configuration file, a
 * QCoreApplication that is not a QApplication) -- the reason is written to
 * standard error. */
CASESYNC_API int32_t ShowUpDnChild(const CsHostConnection *connection, uintptr_t hostWindow);

/* Opens the transfer status window; arguments and result as ShowUpDnChild. */
CASESYNC_API int32_t ShowDataTran(const CsHostConnection *connection, uintptr_t hostWindow);

/* The entry points' types, for hosts that look them up with dlsym. */
typedef int32_t (*CsShowWindowFunction)(const CsHostConnection *connection, uintptr_t hostWindow);

#ifdef __cplusplus
}
#endif

#endif /* CASESYNC_CASESYNC_H */
