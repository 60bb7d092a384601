/*
 * Maps a connection state number to its display text in one of two columns of a fixed 28-row
 * table, by a linear search; an unlisted state gives an empty view.
 */
#include "net/DialUpStatusText.h"

#include <array>

namespace casesync::net {

namespace {

// Both texts are views of string literals, so the views handed out stay valid for the whole run.
struct StatusTexts {
  int state;
  std::string_view english;
  std::string_view czech;
};

// The Czech texts are kept exactly as users have always seen them, including
// the irregular spellings ("zpetné" beside "zpětné", "Zpeětné", "oveření").
constexpr std::array<StatusTexts, 28> kTexts{{
    {0, "打开端口", "Otevírá se port"},
    {1, "端口已被打开", "Port otevřen"},
    {2, "连接设备", "Probíhá spojování"},
    {3, "设备已经连接", "Navázáno spojení"},
    {4, "所有设备已经连接", "Všechna zařízení spojena"},
    {5, "开始检验", "Začínají se ověřovat uživatelské informace"},
    {6, "检验结果", "Ověření: oznámení"},
    {7, "重新检验", "Ověření: opakování"},
    {8, "回叫", "Ověření: zpětné volání"},
    {9, "密码", "Ověření: změna hesla"},
    {10, "Authentication: projecting", "Ověření: návrh"},
    {11, "连接速度", "Ověření: spojovací rychlost"},
    {12, "正确", "Ověření: potvrzení"},
    {13, "Authentication: reauthenticate", "Ověření: znovuověření"},
    {14, "验证成功", "Ověřeno"},
    {15, "Preparing for callback", "Příprava na zpetné volání"},
    {16, "Waiting for modem reset", "Čeká se na reset modemu"},
    {17, "Waiting for callback", "Čeká se na zpětné volání"},
    {18, "Projected", "Navrhnuto"},
    {19, "开始验证", "Ověřování uživatelských informací"},
    {20, "Callback complete", "Zpetné volání hotovo"},
    {21, "开始登陆", "Připojuje se na síť"},
    {4096, "Interactive", "Interakce"},
    {4097, "Retry Authentication", "Opakování oveření"},
    {4098, "Callback set by caller", "Zpeětné volání zvoleno uživatelem"},
    {4099, "密码期满", "Platnost hesla vypršela"},
    {8192, "已经连接", "Spojeno"},
    {8193, "连接不成功", "Rozpojeno"},
}};

// Linear scan of the 28 rows; the first row with the state wins, and a state absent from the
// table, such as 22 or 8194, gives nullptr.
const StatusTexts* find(int state) {
  for (const StatusTexts& texts : kTexts)
    if (texts.state == state) return &texts;
  return nullptr;
}

}  // namespace

std::string_view englishStatusText(int state) {
  const StatusTexts* texts = find(state);
  // An unknown state gives an empty view, which StatusText then returns as an empty string.
  return texts ? texts->english : std::string_view();
}

// Same lookup in the Czech column; both columns share the rows, so both functions know exactly the
// same states.
std::string_view czechStatusText(int state) {
  const StatusTexts* texts = find(state);
  return texts ? texts->czech : std::string_view();
}

}  // namespace casesync::net
