/* publicdll.h: the host's shared services (libpublicdll.so), as the
 * case-exchange plug-in and its host see them.
 *
 * The plug-in calls the four services: GetSvrParam (which server a server
 * kind names), GetShareData (the running unit and the user's rights),
 * FormatStrToDate and FormatStrToTime (the stored date and time texts as
 * date-time serials). The host calls the setters before it calls an entry
 * point of the plug-in. This stand-in resolves server kinds from
 * INI/KVINI.ini in the host folder, read afresh at every call.
 *
 * Texts are UTF-8 and zero-terminated. The library keeps one shared record
 * and one host folder for the process, as the host's own library does; the
 * pointers it returns stay valid until the next setter call. Every function
 * catches its own errors: nothing but a result crosses this boundary.
 *
 * Threads: the host's user-interface thread only.
 */
#ifndef CASESYNC_PUBLICDLL_H
#define CASESYNC_PUBLICDLL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(CASESYNC_BUILDING_PUBLICDLL)
#define CS_PUBLICDLL_API __attribute__((visibility("default")))
#else
#define CS_PUBLICDLL_API
#endif

/* The host's shared data record: the fields the exchange reads. */
typedef struct CsShareData {
  const char *unitCode; /* code of the running unit; never NULL, "" until set */
  uint8_t rights;       /* bit 1 (2): status query button; bit 3 (8): print button */
} CsShareData;

/* The caller's server connection object, as GetSvrParam fills it: the
 * connection string it should reach from now on, or why there is none. */
typedef struct CsServerConnection {
  void *object;
  void (*setConnectionString)(void *object, const char *connectionString);
  void (*setError)(void *object, const char *message); /* may be NULL */
} CsServerConnection;

/* Points `connection` at the server of `kind` ("KvDown", "KvUp" or a server
 * level key): calls setConnectionString and returns 1. When the kind cannot
 * be resolved (no such section, unreadable configuration file) calls
 * setError and returns 0. Does not connect. */
CS_PUBLICDLL_API int32_t GetSvrParam(const CsServerConnection *connection, const char *kind);

/* The shared data record; never NULL. */
CS_PUBLICDLL_API const CsShareData *GetShareData(void);

/* A stored date ("YYYY-MM-DD", a trailing blank allowed) as days since
 * 1899-12-30 at midnight; an empty text gives 0 (no date stored yet). NaN
 * when the text is no date. */
CS_PUBLICDLL_API double FormatStrToDate(const char *text);

/* A stored time of day ("HH:NN[:SS[.zzz]]") as the fraction of a day; an
 * empty text gives 0. NaN when the text is no time. */
CS_PUBLICDLL_API double FormatStrToTime(const char *text);

/* --- host side ---------------------------------------------------------- */

/* Fills the shared data record. Returns 1, or 0 when unitCode is NULL. */
CS_PUBLICDLL_API int32_t SetShareData(const char *unitCode, uint8_t rights);

/* The folder of the host program, which holds INI/KVINI.ini and txt/.
 * Until it is set, the folder of the running executable. Returns 1, or 0
 * when folder is NULL or empty. */
CS_PUBLICDLL_API int32_t SetHostDir(const char *folder);
CS_PUBLICDLL_API const char *GetHostDir(void);

#ifdef __cplusplus
}
#endif

#endif /* CASESYNC_PUBLICDLL_H */
