// What the dial-up tests share: a host folder with the configuration file
// and the simulator's phone book, a recording screen for the dial-up window,
// and a pump that hands the simulator's notifications to the test's thread
// the way the window's timer does.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "net/NovllForm.h"
#include "net/NovllFormView.h"
#include "support/TempDir.h"

namespace casesync::dialuptest {

// A host folder: INI/KVINI.ini and the default phone book INI/phonebook.ini.
class HostFolder {
 public:
  const std::filesystem::path& path() const { return dir_.path(); }
  config::ConfigFile configFile() const { return config::ConfigFile::inHostDir(path()); }
  std::filesystem::path phoneBook() const { return path() / "INI" / "phonebook.ini"; }

  void writeConfig(const std::string& text) const { write("INI/KVINI.ini", text); }
  // Notifications come without pauses unless the book says otherwise.
  void writePhoneBook(const std::string& text) const { write("INI/phonebook.ini", "[Simulator]\nStepMillis=0\n" + text); }
  void write(const std::filesystem::path& relative, const std::string& bytes) const {
    const auto full = path() / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << bytes;
  }

 private:
  testsupport::TempDir dir_{"dialup"};
};

// The dial-up window's screen for tests: records what it shows, answers
// message boxes with their default button, and lets a test act "while
// pending messages run" (a click arriving in the middle of a handler).
class RecordingNovllView : public net::NovllFormView {
 public:
  std::vector<std::string> events;  // "caption:…", "info:…", "front:3", "back:4", "cursor:busy", "close", "box:…"
  std::vector<host::MessageBoxRequest> boxes;
  std::optional<std::string> newEntryName;  // the new-entry dialog's answer
  int newEntryDialogs = 0;
  bool closed = false;
  std::function<void()> duringProcessMessages;

  bool shown(const std::string& event) const {
    for (const std::string& e : events)
      if (e == event) return true;
    return false;
  }

  host::MessageAnswer messageBox(const host::MessageBoxRequest& request) override {
    boxes.push_back(request);
    events.push_back("box:" + request.text);
    return request.defaultAnswer;
  }
  void setCaption(const std::string& caption) override { events.push_back("caption:" + caption); }
  void setInfo(const std::string& text) override { events.push_back("info:" + text); }
  void bringToFront(net::NovllImage image) override { events.push_back("front:" + std::to_string(static_cast<int>(image))); }
  void sendToBack(net::NovllImage image) override { events.push_back("back:" + std::to_string(static_cast<int>(image))); }
  void setCursor(net::DialCursor cursor) override {
    events.push_back(cursor == net::DialCursor::Busy ? "cursor:busy"
                     : cursor == net::DialCursor::HandPoint ? "cursor:hand" : "cursor:default");
  }
  void processMessages() override {
    if (auto act = std::exchange(duringProcessMessages, nullptr)) act();
  }
  void repaint() override {}
  void closeWindow() override {
    closed = true;
    events.push_back("close");
  }
  void minimiseWindowTitled(const std::string& title) override { events.push_back("minimise:" + title); }
  std::optional<std::string> askNewEntryName() override {
    ++newEntryDialogs;
    return newEntryName;
  }
  void runModal(net::TNovllForm& form) override { form.FormShow(); }
};

// Hands notifications over until the dial has settled or the window closed.
inline void pumpUntilSettled(net::TNovllForm& form) {
  while (!form.closed() && form.lineSettling()) {
    ASSERT_TRUE(form.DialUp().waitForNotification(std::chrono::seconds(10))) << "the simulator went silent";
    form.DialUp().AsyncTimerTimer();
  }
}

// Draws as scripted (the value, clamped by the window), and records the
// range of every draw.
struct ScriptedRandom {
  std::vector<int> values;
  std::vector<int> ranges;
  net::RandomDraw draw() {
    return [this](int range) {
      ranges.push_back(range);
      if (values.empty()) return 0;
      const int value = values.front();
      values.erase(values.begin());
      return value;
    };
  }
};

struct CountingWait {
  std::vector<std::chrono::milliseconds> waits;
  net::BusyWait wait() {
    return [this](std::chrono::milliseconds duration) { waits.push_back(duration); };
  }
};

}  // namespace casesync::dialuptest
