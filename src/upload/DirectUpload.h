// DirectUpload: the window's upload step (BitBtnUpLoadClick) in direct mode.
//
// It counts the pending local cases, reads them in batches of MaxCount in the
// order of 儿童内码, and writes each to the server's Child table with one
// statement (a delete before the whole insert of an "X" case; an update for
// "T" and "D", falling back to the whole insert when no server row was
// updated). Around that it keeps the bookkeeping, merges elsewhere cases
// first and replaces the server's child_jj rows of every written case.
//
// Nothing is lost when the line drops or the server refuses a case: a case is
// marked sent locally only after its record and its child_jj rows are on the
// server, so whatever did not complete stays pending for the next upload.
//
// Borrows the window (state, connections, view, clock); one upload per
// object; user-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace casesync {

class TFormUpDownChild;

class DirectUpload {
 public:
  explicit DirectUpload(TFormUpDownChild& window) : window_(window) {}
  DirectUpload(const DirectUpload&) = delete;
  DirectUpload& operator=(const DirectUpload&) = delete;

  void BitBtnUpLoadClick();

 private:
  TFormUpDownChild& window_;
};

}  // namespace casesync
