// The code values of the local and server tables: status letters and upload
// flags of Child, the registration value of a child that moved out, the date
// flag keys and descriptions of Rqbz, and the Department transfer state.
// Constants and pure functions; any thread.
#pragma once

#include <string_view>

namespace casesync::localdb {

// Child.数据状态
namespace status {
inline constexpr std::string_view WriteWhole = "X";  // delete on the server, insert whole
inline constexpr std::string_view Changed = "T";     // update column by column
inline constexpr std::string_view Deleted = "D";     // sent only with upload flag "1"
inline constexpr std::string_view InStep = "F";      // written successfully
// A local case holding one of these has changes the server has not seen; a
// download must not overwrite it unnoticed.
inline constexpr std::string_view Unsent = "XTD";
bool isUnsent(std::string_view letter);
}  // namespace status

// Child.上传标志
namespace uploadflag {
inline constexpr std::string_view NotMarked = "0";  // never written by the program
inline constexpr std::string_view Uploaded = "1";
inline constexpr std::string_view DeleteSettled = "9";  // "D" case closed by an upload; not selected again
}  // namespace uploadflag

// Child.在册情况
namespace registration {
inline constexpr std::string_view Deleted = "D";
// Written locally instead of the server's value for a child that moved out of
// the unit.
inline constexpr std::string_view MovedOut = "W";
}  // namespace registration

inline constexpr std::string_view ElsewhereSet = "1";  // Child.异地接种

// A server case of a child who moved out of the unit: registered deleted,
// vaccinated elsewhere, and now placed somewhere other than where it began
// (原位置, 现位置, 异地接种, 在册情况). A download writes such a case with
// registration::MovedOut.
bool isMovedOut(std::string_view formerPlace, std::string_view currentPlace, std::string_view elsewhere,
                std::string_view registration);

// Child.儿童区域划分
namespace areaclass {
inline constexpr std::string_view Restricted = "BBB";   // the upload may change only the vaccination set
inline constexpr std::string_view TakeServerLocation = "998";
}  // namespace areaclass

// Rqbz
namespace dateflag {
inline constexpr std::string_view ChildDown = "ChildDown";
inline constexpr std::string_view ChildDownDescription = "儿童个案下载时间";
inline constexpr std::string_view UploadLevel = "110";   // reached by the direct upload ("KvUp")
inline constexpr std::string_view ForwardLevel = "010";  // reached by the multi-level forwarding
inline constexpr std::string_view LatestDownload = "1";
}  // namespace dateflag

// Department.状态
namespace departmentstate {
inline constexpr std::string_view Complete = "T";    // the last upload wrote every pending case
inline constexpr std::string_view Incomplete = "F";  // it did not, or has not finished
// What the status viewer shows: "成功" for "T", "失败" for "F", empty otherwise.
std::string_view displayText(std::string_view state);
}  // namespace departmentstate

// ChildDownLog constants
namespace childdownlog {
inline constexpr std::string_view DownloadTypeDirect = "1";
inline constexpr std::string_view DataSourceServer = "1";
}  // namespace childdownlog

}  // namespace casesync::localdb
