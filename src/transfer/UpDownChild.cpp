#include "transfer/UpDownChild.h"

#include <stdexcept>

#include "appserver/SrvConType.h"
#include "config/ConfigFile.h"
#include "download/LastDownload.h"
#include "localdb/LocalStatements.h"
#include "localdb/ServerLevel.h"
#include "localdb/Tables.h"
#include "net/CheckServerAddresses.h"
#include "net/LocalIdentity.h"
#include "text/Calendar.h"
#include "text/Gbk.h"
#include "host/ServerKind.h"

namespace casesync::transfer {

namespace {

constexpr const char* kVaccineCheck =
    "select 疫苗编码 from YMGL where ((疫苗编码='!')and(疫苗别名='霍乱')) or ((疫苗编码='W')and(疫苗别名='伤寒')) "
    "or ((疫苗编码='\\')and(疫苗别名='转移因子'))";
constexpr const char* kChildCodeCheck = "select 儿童编码 from child where len(儿童编码) <> 18";

constexpr const char* kConnectingLine = "  正在连接服务器!";
constexpr const char* kLinkFailedLine = "  连接数据库失败，请联系维护人员!";
constexpr const char* kVerifyFailedLine = " 验证数据库失败,请联系维护人员!";

std::size_t countRows(db::Cursor& cursor) {
  std::size_t n = 0;
  while (cursor.next()) ++n;
  return n;
}

}  // namespace

TFormUpDownChild::TFormUpDownChild(Context context)
    : ctx_(context), run_(context.local, context.view, context.host, context.clock, context.hostDir) {
  FormCreate();
}

TFormUpDownChild::~TFormUpDownChild() {
  // FormDestroy. The notice is shown by one opening of the window only, so
  // its keys are reset however the window ends; a destructor must not throw,
  // and a file that cannot be written only means the notice shows again.
  try {
    config::ConfigFile::inHostDir(ctx_.hostDir).resetNotice();
  } catch (...) {
  }
  run_.KVServer().close();
}

void TFormUpDownChild::setSteps(std::unique_ptr<RunSteps> steps) { steps_ = std::move(steps); }

// ---------------------------------------------------------------------------
// Lifecycle

void TFormUpDownChild::FormCreate() {
  const config::ConfigReading settings = config::ConfigFile::inHostDir(ctx_.hostDir).open();
  if (settings.readInt(config::setting::AutoRun) == 1) {
    setLabel1Caption(settings.ReadConfigString(config::setting::AutoRunInfo));
    view().setLabel1Colour(LabelColour::Red);
    view().setLabel1Visible(true);
  } else {
    view().setLabel1Visible(false);
  }
  state_.ConnectMode.clear();
}

void TFormUpDownChild::FormShow() {
  const config::ConfigFile configFile = config::ConfigFile::inHostDir(ctx_.hostDir);
  state_.ConnectMode = appserver::GetSrvConType(configFile);
  errorHookInstalled_ = true;

  // From here on an error ends showing and reaches the error hook. A window
  // whose showing was cut short has no unit code, no last-download time and
  // no pre-flight check behind it, so its Connect button goes away: a run on
  // that state could send or fetch the wrong unit's cases.
  try {
    // A batch size that is no positive number would make every upload batch
    // empty, and an empty batch reads as "everything sent".
    state_.MaxCount = configFile.open().readNumber(config::setting::MaxCount, 1);

    if (state_.ConnectMode != "1") {
      const net::LocalIdentity identity;
      if (!net::CheckServerAddresses(configFile, view(), identity)) {
        showConnect(false);
        return;
      }
    }

    const std::string& code = run_.unitCode();
    const std::size_t codeLength = text::gbkLength(code);
    state_.UnitCodePattern = code + "%";
    state_.LongUnitCode = codeLength >= 8;
    state_.PaddedUnitCode = code;
    if (codeLength < 10) state_.PaddedUnitCode.append(10 - codeLength, '0');

    view().clearLog();

    {
      auto probe = ctx_.local.query(localdb::FindClientLogTable);
      if (!probe->next()) {
        probe.reset();
        ctx_.local.execute(localdb::CreateClientLogTable);
      }
    }

    {
      // No "ChildDown" row yet means nothing was downloaded: the earliest
      // date, so the first download fetches the whole jurisdiction.
      const auto stored = download::readLastDownload(ctx_.local, host());
      state_.LastDownTime =
          stored ? *stored : text::addTimeOfDay(host().FormatStrToDate(""), host().FormatStrToTime(""));
    }

    if (!label1Caption_.empty()) {
      armTimer();
      return;
    }

    auto levels = ctx_.local.query(localdb::SelectEnabledServerLevels);
    if (!levels->next()) return;
    const std::size_t keyColumn = levels->column(localdb::rqbz::Key);
    std::vector<std::string> keys;
    do keys.push_back(levels->text(keyColumn));
    while (levels->next());
    levels.reset();
    view().setLabel1Visible(true);
    setLabel1Caption(localdb::serverListCaption(keys));
    view().setLabel1Visible(true);
    armTimer();
  } catch (const std::exception& e) {
    showConnect(false);
    run_.logStamped(std::string(" 窗口初始化失败: ") + e.what());
    throw;
  }
}

void TFormUpDownChild::Timer1Timer() {
  timerArmed_ = false;
  view().setTimerEnabled(false);
  if (!Check()) {
    closeRequested_ = true;
    view().closeWindow();
  }
}

bool TFormUpDownChild::Check() {
  const auto fail = [this](const char* message) {
    view().showMessage(message, "提示", host::MessageIcon::Error);
    return false;
  };
  try {
    if (countRows(*ctx_.local.query(kVaccineCheck)) != 3) return fail("疫苗不规范,请首先将疫苗规范化");
    if (ctx_.local.query(kChildCodeCheck)->next())
      return fail("儿童编码必须是18位,请首先执行PYXSP4将将儿童编码统一为18位,\r\n或与系统供应商联系");
    return true;
  } catch (...) {
    return fail("检查数据逻辑时出现严重错误");
  }
}

void TFormUpDownChild::BitBtnCloseClick() {
  closeRequested_ = true;
  view().closeWindow();
}

void TFormUpDownChild::AppException(std::string_view errorText) {
  lastError_ = std::string(errorText);
  if (errorText.find("socket error") != std::string_view::npos)
    view().showMessage("网络连接中断,网络连通后上传下载数据", kCaption, host::MessageIcon::Information);
}

// ---------------------------------------------------------------------------
// The synchronisation run

void TFormUpDownChild::BitBtnConServerClick() {
  // One window performs one run: the button is disabled for good below, and a
  // click that was queued before that (or comes from a caller that ignores
  // the button's state) must not start a second one.
  if (runStarted_ || !connectAvailable()) return;
  if (!steps_) throw std::logic_error("the run's steps were not installed");
  runStarted_ = true;
  RunSteps& steps = *steps_;
  const bool appServerMode = state_.ConnectMode == "1";

  state_.UploadAllowed = true;
  view().setProgress(0);
  view().setProgressVisible(true);
  setConnectEnabled(false);
  run_.logEmpty();
  run_.logStamped(kConnectingLine);

  const bool linkUp = appServerMode ? true : steps.OpenNetworkLink();
  view().setCursor(CursorShape::SqlWait);

  if (appServerMode) {
    if (!steps.ConnectAppSrv()) {
      // Nothing was opened, so nothing is released; the gauge stays as it is.
      run_.logEmpty();
      run_.failStamped(kVerifyFailedLine);
      view().setCursor(CursorShape::Default);
      return;
    }
  } else if (!linkUp) {
    run_.failStamped(kLinkFailedLine);
  } else {
    host::resolveServerKind(host(), run_.KVServer(), "KvDown");
    try {
      run_.KVServer().open();
    } catch (const std::exception&) {
      // The download's first query tries again and reports its own failure.
      run_.logEmpty();
      run_.failStamped(kVerifyFailedLine);
    }
  }

  if (appServerMode)
    steps.AppSrvDownLoad();
  else if (linkUp)
    steps.DirectDownload();
  view().setProgressVisible(false);
  view().setProgress(0);

  if (state_.UploadAllowed) {
    if (appServerMode) {
      steps.AppSrvUpLoad();
    } else {
      if (linkUp) steps.DirectUpload();
      steps.ForwardToServerLevels();
    }
  }

  view().setCursor(CursorShape::Default);
  view().setProgressVisible(false);
  view().setProgress(0);

  if (appServerMode) {
    steps.CloseSocketApp();
    steps.CloseNetworkLinkApp();
  } else {
    steps.CloseNetworkLink();
  }

  view().setLabel1Visible(false);
  setConnectEnabled(false);
  view().setProgressVisible(false);
  view().setCursor(CursorShape::Default);
  runCompleted_ = true;
}

// ---------------------------------------------------------------------------
// Screen state the window itself needs to know

void TFormUpDownChild::setLabel1Caption(std::string caption) {
  label1Caption_ = std::move(caption);
  view().setLabel1(label1Caption_);
}

void TFormUpDownChild::showConnect(bool visible) {
  connectVisible_ = visible;
  view().setConnectVisible(visible);
}

void TFormUpDownChild::setConnectEnabled(bool enabled) {
  connectEnabled_ = enabled;
  view().setConnectEnabled(enabled);
}

void TFormUpDownChild::armTimer() {
  timerArmed_ = true;
  view().setTimerEnabled(true);
}

}  // namespace casesync::transfer
