// ModalDriver: plays the user in front of modal windows during a test.
//
// A test lists what to do in each window it expects, in order; the driver
// polls Qt's active modal window and runs the next action once the window is
// up and its one-shot Timer1 (if it has one) has fired. Message boxes are
// recorded and answered with their default button. A window nobody expected,
// or one still open long after its action, is a test failure and is closed,
// so a broken test fails instead of hanging.
//
// Owned by the test; the test's QApplication must exist. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace casesync::testing {

struct SeenBox {
  std::string caption;
  std::string text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
};

class ModalDriver {
 public:
  ModalDriver();
  ~ModalDriver();

  // `action` runs once, in the next modal window whose object name is
  // `windowName`. It may leave the window open (the window may close itself).
  void onWindow(std::string windowName, std::function<void(QDialog&)> action);

  // Saves a picture of each message box as <name>_<n>.png (see saveScreenshot).
  void saveBoxesAs(std::string name) { boxPictures_ = std::move(name); }

  const std::vector<SeenBox>& boxes() const { return boxes_; }
  int windowsDriven() const { return windowsDriven_; }
  bool allActionsRan() const { return pending_.empty(); }

 private:
  struct Pending {
    std::string windowName;
    std::function<void(QDialog&)> action;
  };
  void tick();

  QTimer timer_;
  std::deque<Pending> pending_;
  std::vector<SeenBox> boxes_;
  std::string boxPictures_;
  int windowsDriven_ = 0;
  bool acting_ = false;
  QPointer<QDialog> lastDriven_;
  QElapsedTimer sinceDriven_;
};

// The named component of `window`; a test failure (and null) when missing.
template <class T>
T* component(QWidget& window, const char* name) {
  T* found = window.findChild<T*>(QString::fromLatin1(name));
  if (!found) ADD_FAILURE() << window.objectName().toStdString() << " has no component " << name;
  return found;
}

// Clicks the named button of `window`.
void clickButton(QWidget& window, const char* name);

// Saves what `window` shows as CASESYNC_BINARY_DIR/screenshots/<name>.png.
std::filesystem::path saveScreenshot(QWidget& window, const std::string& name);

}  // namespace casesync::testing
