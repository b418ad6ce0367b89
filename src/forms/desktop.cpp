/*
 * Maps message-box codes to their buttons, and button results to names and back, for desktops that
 * answer boxes by button name.
 */
#include "forms/desktop.h"

namespace kf {

const char* const* ButtonsOf(int code, int& count) {
  static const char* const ok[] = {"OK"};
  static const char* const okCancel[] = {"OK", "Cancel"};
  static const char* const abortRetryIgnore[] = {"Abort", "Retry", "Ignore"};
  static const char* const yesNoCancel[] = {"Yes", "No", "Cancel"};
  static const char* const yesNo[] = {"Yes", "No"};
  static const char* const retryCancel[] = {"Retry", "Cancel"};
  // Only the low three bits choose the buttons: 50 & 7 = 2 gives Abort, Retry, Ignore, and 36 & 7
  // = 4 gives Yes, No.
  switch (code & 7) {
    case 1:
      count = 2;
      return okCancel;
    case 2:
      count = 3;
      return abortRetryIgnore;
    case 3:
      count = 3;
      return yesNoCancel;
    case 4:
      count = 2;
      return yesNo;
    case 5:
      count = 2;
      return retryCancel;
    default:
      count = 1;
      return ok;
  }
}

int DefaultButton(int code) {
  int count = 0;
  const char* const* names = ButtonsOf(code, count);
  // On a one-button box, kDefaultButton2 falls back to the only button; 36 + 256 gives index 1,
  // "No", vbNo.
  const int index = (code & mb::kDefaultButton2) && count > 1 ? 1 : 0;
  return ButtonFromName(names[index]);
}

const char* ButtonName(int result) {
  switch (result) {
    case vbOK:
      return "OK";
    case vbCancel:
      return "Cancel";
    case vbAbort:
      return "Abort";
    case vbRetry:
      return "Retry";
    case vbIgnore:
      return "Ignore";
    case vbYes:
      return "Yes";
    case vbNo:
      return "No";
    default:
      return "?";
  }
}

int ButtonFromName(const std::string& name) {
  // Relies on the results running from 1 to 7 without gaps.
  for (int r = vbOK; r <= vbNo; ++r)
    if (name == ButtonName(r)) return r;
  return 0;
}

}  // namespace kf
