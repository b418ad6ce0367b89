// The fare quote window: the booking's passengers and unflown segments with tick boxes,
// the quote fields, the quote and its three alternative options, and the filing of the
// chosen option.
#pragma once
#include <string>
#include <vector>

#include "forms/form.h"
#include "quote/quote_entries.h"

namespace kf {

class WaitIndicator;

class FrmQuote : public Form {
 public:
  explicit FrmQuote(Context& ctx);

  void Form_Load() override;
  void Form_Activate() override;

  // Events.
  void cmdRetrieve_Click();                     // reads the booking into the three grids
  void CmdQuote_Click();                        // the main quote, then the alternatives when no fare is valid
  void faropt_ButtonClicked(int col, int row);  // "Choose this option"
  void Timer1_Timer();                          // blinks the wait text
  static char UpperKeyPress(char c);            // key filter of the quote fields

  // The grids' selections as the quote reads them.
  std::vector<QuoteSegmentRow> ItineraryRows() const;
  std::vector<QuotePassengerRow> PassengerRows() const;
  // The quote fields as typed, with the host's separator.
  QuoteFields Fields() const;
  // Fills txtPreview with the main entry Quote would send now (when it is shown).
  void RefreshPreview();

  // Controls, by their own names.
  GridControl& Paxfar;
  GridControl& Itifar;
  Label& Label1;  // "Plating carrier:"
  TextBox& txtair;
  Label& Label2;  // "Account code:"
  TextBox& txtAcc;
  Label& Label3;  // "Currency:"
  TextBox& txtCurr;
  Label& Label4;  // "Farebasis:"
  TextBox& TxtFB;
  CheckBox& chkPub;
  Button& CmdQuote;
  Button& cmdRetrieve;
  TextBox& txtcmd;
  GridControl& faropt;
  TextBox& txtwait;
  Timer& Timer1;
  Label& lblorgheight;
  Label& lblorgtop;
  Label& lblTop;
  CheckBox& chkPreview;
  TextBox& txtPreview;

  // The booking's own segment number of itinerary row r (flown segments are not listed, so
  // row numbers and segment numbers differ when a flown segment comes first).
  int ItinerarySegmentNumber(int row) const;
  // Window height once a quote has produced options.
  static constexpr int kResultHeight = 8925;
  // Height the shown preview adds to the window, above the options grid.
  static constexpr int kPreviewHeight = 1020;

 private:
  friend class WaitIndicator;
  void StartWait();
  void StopWait();
  void ClearPassengerGrid();
  void ClearItineraryGrid();
  void SetupOptionsGrid();
  void ResetOptionsGrid();
  int AddOptionRow();
  void EnsureOptionRows(int rows);
  void RunAlternatives(HostTerminal& terminal, const QuoteEntries& q, WaitIndicator& wait);
  void LayOutOptions(int visibleCount);
  void ShowPreview(bool show);
  int PreviewHeight() const { return txtPreview.visible ? kPreviewHeight : 0; }

  // Booking segment number per itinerary row, index row - 1; kept beside the grid so the
  // grid itself stays as the agent sees it.
  std::vector<int> itinerarySegments_;
};

}  // namespace kf
