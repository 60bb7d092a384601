/*
 * Runs the dial-up window's logic and leaves all drawing and dialogs to the NovllFormView.
 * Construction wires the TDialUp callbacks to this window and hangs up existing connections, and
 * FormShow loads the dial settings. Connect picks the phone-book entry and dials a drawn number;
 * the dial's asynchronous events then redial on a busy line, prove a connected line through
 * LineProof, or end the dial. listBox1_ first holds the phone-book entries and then the numbers
 * still to dial. linkState_, outcome_, closed_ and settling_ record where the window stands, and
 * the three image stacks mirror which look of each button is on top.
 */
#include "net/NovllForm.h"

#include <algorithm>
#include <random>
#include <thread>

#include "config/SettingValues.h"
#include "text/AsciiCase.h"

namespace casesync::net {

namespace {

constexpr const char* kHint = "提示";

// Maps each look to its button's stack in NovllButton order: 0 for Connect, 1 for Disconnect and 2
// for Close.
std::size_t slotOf(NovllImage image) {
  switch (image) {
    case NovllImage::DisConnect:
    case NovllImage::ConnectAfter:
    case NovllImage::ConnectBefore:
      return 0;
    case NovllImage::DisUnConnect:
    case NovllImage::UnConnectAfter:
    case NovllImage::UnConnectBefore:
      return 1;
    case NovllImage::CloseAfter:
    case NovllImage::CloseBefore:
      break;
  }
  return 2;
}

// The pressed look of a normal-look image; nothing for the other looks,
// which have no mouse handling.
std::optional<NovllImage> pressedLookOf(NovllImage image) {
  switch (image) {
    case NovllImage::ConnectBefore: return NovllImage::ConnectAfter;
    case NovllImage::UnConnectBefore: return NovllImage::UnConnectAfter;
    case NovllImage::CloseBefore: return NovllImage::CloseAfter;
    default: return std::nullopt;
  }
}

}  // namespace

BusyWait sleepingBusyWait() {
  return [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); };
}

RandomDraw clockSeededRandom() {
  return [](int range) {
    // A range of 0 or 1 has only 0 to give, and uniform_int_distribution(0, range − 1) would be
    // invalid for a range of 0.
    if (range <= 1) return 0;
    // Because the generator is reseeded on every draw, two draws that read the same clock count
    // return the same number.
    std::mt19937 generator(static_cast<std::mt19937::result_type>(
        std::chrono::system_clock::now().time_since_epoch().count()));
    return std::uniform_int_distribution<int>(0, range - 1)(generator);
  };
}

TNovllForm::TNovllForm(Context context, ConnectionTest testServerDatabase)
    : TNovllForm(std::move(context),
                 // Without a test nothing proves the line: never report it usable.
                 LineProof{testServerDatabase ? std::move(testServerDatabase)
                                              : ConnectionTest([](host::Dialogs&) { return false; })}) {}

TNovllForm::TNovllForm(Context context, LineProof proof)
    : ctx_(std::move(context)), proof_(std::move(proof)), dialUp_(ctx_.remoteAccess) {
  // Each stack lists a button's looks from bottom to top, so the normal look starts on top and
  // topImage reports it.
  stacks_[0] = {NovllImage::DisConnect, NovllImage::ConnectAfter, NovllImage::ConnectBefore};
  stacks_[1] = {NovllImage::DisUnConnect, NovllImage::UnConnectAfter, NovllImage::UnConnectBefore};
  stacks_[2] = {NovllImage::CloseAfter, NovllImage::CloseBefore};
  // wireDialUp runs first so the component is in sync mode, with this window's handlers attached,
  // before FormCreate calls HangUp and ClearConnection on it.
  wireDialUp();
  FormCreate();
}

// The password is wiped when the window goes, just as FormShow wipes the previous one before
// reloading it.
TNovllForm::~TNovllForm() { platform::wipeSecret(DialPassword); }

// With an empty LineProof, onConnected sets outcome 1 without running any test.
TNovllFormApp::TNovllFormApp(Context context) : TNovllForm(std::move(context), LineProof{}) {}

void TNovllForm::wireDialUp() {
  // Sync mode holds until Connect switches to async just before dialling.
  dialUp_.DialMode = TDialMode::dmSync;
  dialUp_.Language = TLanguage::English;
  // GetEntries reports phone-book names one at a time through this callback, which appends each
  // one to listBox1_.
  dialUp_.OnEntryGet = [this](const std::string& name) { listBox1_.push_back(name); };
  dialUp_.OnDialing = [this] { DialUpDialing(); };
  dialUp_.OnError = [this](int, const std::string&) { DialUpError(); };
  dialUp_.OnAsyncEvent = [this](int state, int error, const std::string& text) {
    DialUpAsyncEvent(state, error, text);
  };
  // Reached for each connection that GetConnections reports; it hangs up only once HangUpRequested
  // has been set.
  dialUp_.OnActiveConnection = [this](platform::RasHandle handle, const platform::RasConnectionStatus&,
                                      const std::string&, const std::string&, const std::string&,
                                      const std::string&) { DialUpActiveConnection(handle); };
  dialUp_.NewEntryDialog = [this] { return ctx_.view.askNewEntryName(); };
}

void TNovllForm::FormCreate() {
  // A window that is about to dial or release starts from a computer with no
  // remote-access connection, whoever made them.
  std::vector<platform::RasConnection> connections;
  // Connections are hung up only after a successful enumeration; a failed one leaves them as they
  // are.
  if (ctx_.remoteAccess.enumConnections(TDialUp::kMaxConnections, connections) == platform::raserror::Success)
    for (const platform::RasConnection& connection : connections) ctx_.remoteAccess.hangUp(connection.handle);
  if (dialUp_.ConnHandle() != 0) dialUp_.HangUp();
  dialUp_.ClearConnection();
  ctx_.view.minimiseWindowTitled(kDialerWindowTitle);
}

void TNovllForm::FormShow() {
  namespace s = config::setting;
  const config::ConfigReading settings = ctx_.configFile.open();
  DialEntry = kDialEntry;
  PhoneList = settings.readDecoded(s::DialPhone);
  DialUser = settings.ReadConfigString(s::DialUserName);
  platform::wipeSecret(DialPassword);
  DialPassword = settings.ReadConfigString(s::DialPassword);
  // A fresh window has outcome_ 0, so it shows the disconnected look and sets linkState_ to 0,
  // which lets Ctrl+1 connect.
  bringToFront(outcome_ == 1 ? NovllImage::DisConnect : NovllImage::DisUnConnect);
  linkState_ = outcome_;
}

void TNovllForm::ShowModal() { ctx_.view.runModal(*this); }

void TNovllForm::Connect() {
  if (!ctx_.configFile.exists()) {
    ctx_.view.showMessage("找不到INI文件!!!", kHint, host::MessageIcon::Error);
    return;
  }
  listBox1_.clear();
  dialUp_.GetEntries();
  // With no entries, or none matching, the component's CreateEntry is asked for a new entry
  // instead of dialling.
  if (listBox1_.empty()) {
    dialUp_.CreateEntry();
    return;
  }
  std::optional<std::size_t> selected;
  for (std::size_t i = 0; i < listBox1_.size(); ++i)
    if (text::toUpperAscii(listBox1_[i]) == DialEntry) selected = i;
  if (!selected) {
    dialUp_.CreateEntry();
    return;
  }
  dialUp_.DialMode = TDialMode::dmAsync;
  dialUp_.Entry = listBox1_[*selected];  // as the phone book spells it

  // The configured list stays as it is, so that a Connect after Disconnect
  // in the same window has the numbers to dial again.
  listBox1_ = config::splitPhoneList(PhoneList);
  if (listBox1_.empty()) {
    ctx_.view.showMessage(kNoNumberMessage, kHint, host::MessageIcon::Error);
    return;
  }

  bringToFront(NovllImage::DisConnect);
  // From here linkState_ 1 lets Ctrl+2 disconnect and keeps dialAbandoned false unless the user
  // acts while messages run.
  linkState_ = 1;
  setInfo("第 1 次连接......");
  ctx_.view.processMessages();
  if (dialAbandoned()) return;

  DialIndex = pickDialIndex();
  dialAt(DialIndex);
  setCursor(DialCursor::Default);
}

void TNovllForm::Disconnect() {
  hangUpAfterWait();
  bringToFront(NovllImage::DisUnConnect);
  // Resetting linkState_ keeps the window usable for another Connect, unlike Close, which ends it.
  linkState_ = 0;
  outcome_ = 0;
  settling_ = false;
}

void TNovllForm::Close() {
  hangUpAfterWait();
  outcome_ = 0;
  closeWindow();
}

// Performs the same hang-up as Disconnect but leaves linkState_ alone and never closes the window,
// which the release never showed.
void TNovllForm::CloseButtonClick() {
  hangUpAfterWait();
  bringToFront(NovllImage::DisUnConnect);
  outcome_ = 0;
  settling_ = false;
}

bool TNovllForm::FormKeyDown(NovllKey key, KeyModifiers modifiers) {
  // Only Ctrl on its own counts: Ctrl+1 works while disconnected (linkState_ 0), Ctrl+2 while
  // connected (1), and Ctrl+X always.
  if (!modifiers.ctrl || modifiers.shift || modifiers.alt) return false;
  switch (key) {
    case NovllKey::Digit1:
      if (linkState_ != 0) return false;
      Connect();
      return true;
    case NovllKey::Digit2:
      if (linkState_ != 1) return false;
      Disconnect();
      return true;
    case NovllKey::X:
      Close();
      return true;
    case NovllKey::Other:
      break;
  }
  return false;
}

void TNovllForm::ImageMouseDown(NovllImage image, NovllMouseButton button) {
  // A right press leaves the look unchanged; the pressed look stays raised until the button comes
  // up, when ImageMouseUp puts it back at the bottom.
  if (button == NovllMouseButton::Right) return;
  if (const auto pressed = pressedLookOf(image)) bringToFront(*pressed);
}

void TNovllForm::ImageMouseUp(NovllImage image, NovllMouseButton) {
  if (const auto pressed = pressedLookOf(image)) sendToBack(*pressed);
}

void TNovllForm::ImageClick(NovllImage image) {
  switch (image) {
    case NovllImage::ConnectBefore: Connect(); break;
    case NovllImage::UnConnectBefore: Disconnect(); break;
    case NovllImage::CloseBefore: Close(); break;
    default: break;  // the other looks carry no action
  }
}

void TNovllForm::FormMouseMove(std::optional<NovllImage> image) {
  // The busy cursor stays while a wait runs, whatever is under the mouse; over a look with no
  // mouse handling the cursor is left as it is.
  if (cursor_ == DialCursor::Busy) return;
  if (!image) {
    setCursor(DialCursor::Default);
  } else if (pressedLookOf(*image)) {
    setCursor(DialCursor::HandPoint);
  }
}

NovllImage TNovllForm::topImage(NovllButton button) const {
  return stacks_[static_cast<std::size_t>(button)].back();
}

// --- the dial-up component's events ----------------------------------------

void TNovllForm::DialUpDialing() {
  setCaption("正在连接服务器...");
  ctx_.view.processMessages();
  ctx_.view.repaint();
}

void TNovllForm::DialUpError() {
  settling_ = false;
  setCaption("拨号错误....");
  setInfo("拨号错误,请检查拨号设备及线路....");
}

void TNovllForm::DialUpAsyncEvent(int state, int error, const std::string& messageText) {
  setInfo(messageText);
  // The dial is steered by the component's message text, matched exactly, before its state and
  // error codes are looked at.
  if (messageText == kBusyText) {
    onBusyLine();
  } else if (messageText == kConnectedText) {
    onConnected();
  } else if (error != 0 || state == platform::rasstate::Connected || state == platform::rasstate::Disconnected) {
    // The dial has ended without a line; the window waits for the user.
    settling_ = false;
  }
}

void TNovllForm::onBusyLine() {
  // Numbers leave the list as they are dialled, so an empty list means every number has been tried
  // and the window reports the busy line and closes.
  if (listBox1_.empty()) {
    settling_ = false;
    ctx_.view.messageBox({"线路忙,请稍后再拨!", kHint, host::MessageIcon::None, host::MessageButtons::Ok, host::MessageAnswer::Ok});
    closeWindow();
    return;
  }
  ctx_.view.processMessages();
  if (dialAbandoned()) return;
  DialIndex = pickDialIndex();
  setInfo("正在拨: " + listBox1_[static_cast<std::size_t>(DialIndex)] + ",请稍等......");
  ctx_.view.processMessages();
  if (dialAbandoned()) return;
  // Before the redial the busy connection is hung up: HangUpRequested makes DialUpActiveConnection
  // hang up each connection GetConnections reports, and the wait then gives the line time to
  // clear.
  HangUpRequested = true;
  dialUp_.GetConnections();
  busyWait();
  dialAt(DialIndex);
}

void TNovllForm::onConnected() {
  settling_ = false;
  setInfo("开始连接数据服务器,请等待...");
  ctx_.view.processMessages();
  if (dialAbandoned()) return;
  // outcome_ becomes 1 when there is no test (the App twin) or the test passes; only then does the
  // window close, otherwise it stays open for the user.
  outcome_ = !proof_.test || proof_.test(ctx_.view) ? 1 : 0;
  ctx_.view.repaint();
  if (outcome_ == 1) closeWindow();
}

void TNovllForm::DialUpActiveConnection(platform::RasHandle handle) {
  if (!HangUpRequested) return;
  dialUp_.HangUpConnection(handle);
  outcome_ = 0;
  busyWait();
  setInfo("断开连接,如上报数据,重新连接");
}

// --- helpers ---------------------------------------------------------------

// Every connection the service reports is hung up by DialUpActiveConnection.
void TNovllForm::hangUpAfterWait() {
  HangUpRequested = true;
  busyWait();
  dialUp_.GetConnections();
}

void TNovllForm::busyWait() {
  // The cursor in force before the wait is restored after it, so the busy cursor never outlives
  // the wait.
  SavedCursor = cursor_;
  setCursor(DialCursor::Busy);
  // An empty BusyWait skips the pause.
  if (ctx_.busyWait) ctx_.busyWait(kBusyWait);
  setCursor(SavedCursor);
}

// The last number of the list is never drawn while others remain.
int TNovllForm::pickDialIndex() const {
  const int count = static_cast<int>(listBox1_.size());
  if (count <= 1) return 0;
  // For example, with 3 numbers random(2) gives 0 or 1, clamped into 0..1, so index 2 is dialled
  // only once it is the last left; a single number gives 0 without a draw.
  return std::clamp(ctx_.random(count - 1), 0, count - 2);
}

void TNovllForm::dialAt(int index) {
  // The number is copied because its entry is erased right after the dial.
  const std::string number = listBox1_[static_cast<std::size_t>(index)];
  // settling_ is set before dialling; the connected, final-busy, error and end-of-dial events
  // clear it, and that ends the unattended view's wait loop.
  settling_ = true;
  dialUp_.Dial(DialUser, DialPassword, number);
  // The dialled number leaves the list, so a busy redial draws only among the remaining numbers.
  listBox1_.erase(listBox1_.begin() + index);
}

// Input handled while pending messages ran (Close, Ctrl+2) may have ended
// this dial; going on would dial, or prove a line, for nobody.
bool TNovllForm::dialAbandoned() const { return closed_ || linkState_ == 0; }

void TNovllForm::closeWindow() {
  // closed_ makes dialAbandoned true and ends the unattended loop, even though that view's
  // closeWindow does nothing.
  closed_ = true;
  settling_ = false;
  ctx_.view.closeWindow();
}

void TNovllForm::setInfo(const std::string& text) {
  info_ = text;
  ctx_.view.setInfo(text);
}

void TNovllForm::setCaption(const std::string& text) {
  caption_ = text;
  ctx_.view.setCaption(text);
}

void TNovllForm::setCursor(DialCursor cursor) {
  cursor_ = cursor;
  ctx_.view.setCursor(cursor);
}

void TNovllForm::bringToFront(NovllImage image) {
  auto& stack = stacks_[slotOf(image)];
  // Erasing and then pushing back moves the look to the top of its stack without duplicating it.
  std::erase(stack, image);
  stack.push_back(image);
  ctx_.view.bringToFront(image);
}

void TNovllForm::sendToBack(NovllImage image) {
  auto& stack = stacks_[slotOf(image)];
  std::erase(stack, image);
  stack.insert(stack.begin(), image);
  ctx_.view.sendToBack(image);
}

}  // namespace casesync::net
