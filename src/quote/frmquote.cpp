/*
 * Drives the fare quote window. It reads the booking through an XML session into a passenger grid
 * and an itinerary grid of unflown segments, lets the agent tick rows and fill the quote fields,
 * and turns that selection into host entries through ComposeQuoteEntries. CmdQuote sends the main
 * entry on a terminal. When the host finds no fare, RunAlternatives tries three alternative
 * entries and fills up to three option columns, each keeping its filing entry in a hidden column
 * beside it. Choosing an option files that entry, shows FrmFF and hides this window, while
 * WaitIndicator brackets each host round trip and the window's top and height move as the preview
 * and options appear.
 */
#include "quote/frmquote.h"

#include <algorithm>

#include "booking/booking.h"
#include "common/dates.h"
#include "common/errors.h"
#include "common/number.h"
#include "common/text.h"
#include "forms/entry_preview.h"
#include "forms/host_calls.h"
#include "host/entry.h"
#include "host/settings.h"
#include "host/xmlrequest.h"
#include "quote/quote_results.h"

namespace kf {

namespace {
const std::string kVerdana = "Verdana";
const std::string kCourier = "Courier New";
const std::string kChooseOption = "Choose this option";
// Any response line containing this text stops the filing and is shown to the agent.
const std::string kUnableToFile = "UNABLE TO FILE";
const std::string kNoOptionMessage = "No fare option found for this booking";
// Shading of option columns 1 to 3, indexed by option number minus one in LayOutOptions.
const Rgb kOptionColours[3] = {RGB(244, 244, 244), RGB(200, 200, 200), RGB(144, 144, 144)};

// Sets every cell of one row, across all the sheet's columns, to the fixed-pitch font so the
// fixed-position segment and fare texts line up.
void CourierCells(Sheet& s, int row, double size = 9) {
  s.ForBlock(1, row, s.MaxCols(), row, [size](Cell& c) {
    c.fontName = kCourier;
    c.fontSize = size;
  });
}
// Option cells are a point smaller, so that a fare line fits a third of the grid's width.
constexpr double kOptionFontSize = 8;

// Turns a cell into a check box with its caption; value 1 shows it ticked and 0 unticked, and
// ItineraryRows and PassengerRows read it back by comparing with 1.
void TickBox(Sheet& s, int col, int row, const std::string& caption, int value) {
  s.SetType(col, row, CellType::CheckBox);
  s.At(col, row).caption = caption;
  s.SetValue(col, row, value);
}

// Travel date of a segment: day, month name, year - 2000 ("20050105" -> "05JAN5").
std::string TravelDate(const std::string& dt) {
  // Mid counts from 1, so characters 5-6 of the yyyymmdd date are the month; the year keeps no
  // leading zero.
  return Right(dt, 2) + MonthName(static_cast<int>(ValInt(Mid(dt, 5, 2)))) + NumberText(ValInt(Left(dt, 4)) - 2000);
}

// A booking segment as the itinerary grid shows it.
struct QuoteSegment {
  long number = 0;
  std::string line;     // carrier and flight 1-7, date 8-14, board and off points 15-20
  std::string bic;      // booking class
  std::string carrier;  // empty for an ARNK
  bool flown = false;
};

QuoteSegment QuoteSegmentOf(const BookingSegment& b) {
  QuoteSegment s;
  switch (b.kind) {
    case BookingSegment::Air:
      s.carrier = b.carrier;
      // The padding puts the date at 8-14 and the points at 15-20; the full yyyymmdd date follows
      // after the off point.
      s.line = b.carrier + PadLeft(b.flight, 5) + PadLeft(TravelDate(b.date), 7) + b.board + b.off + b.date;
      s.bic = b.bookingClass;
      s.flown = b.flown;
      break;
    case BookingSegment::Open:
      s.carrier = b.carrier;
      // An open segment without a date gets four spaces padded to 7 like a real date, so the board
      // and off points still start at position 15.
      s.line = b.carrier + " OPEN" + PadLeft(b.date.empty() ? std::string("    ") : TravelDate(b.date), 7) + b.board +
               b.off + b.date;
      s.bic = b.bookingClass;
      break;
    case BookingSegment::Arnk:
      // The quote's entries name every segment by its number: an ARNK must have one.
      if (!b.hasNumber) RaiseIf(MissingElement());
      // Seven characters, the width of the carrier and flight part; an ARNK is never marked flown,
      // so it always gets an itinerary row.
      s.line = "   ARNK";
      break;
  }
  s.number = b.number;
  return s;
}

// The segment caption read back by position: board point at 20-22 and off point at 25-27
// with a one-letter class.
std::string SegmentCaption(const QuoteSegment& s) {
  const std::string& L = s.line;
  // Takes the texts back where QuoteSegmentOf wrote them: 1-7 carrier and flight, 8-14 date, 15-17
  // board, 18-20 off; the trailing raw date is not used.
  return Left(L, 7) + " " + s.bic + " " + Mid(L, 8, 7) + "  " + Mid(L, 15, 3) + "  " + Mid(L, 18, 3);
}

}  // namespace

// Shows the wait text and runs its timer for the life of a quote or filing; every way out
// (result, message, error) hides it again.
class WaitIndicator {
 public:
  // Starts the wait at construction; running_ makes Stop act once, so an early Stop before a
  // message box and the destructor on any later exit never call StopWait twice.
  explicit WaitIndicator(FrmQuote& form) : form_(form) { form_.StartWait(); }
  ~WaitIndicator() { Stop(); }
  WaitIndicator(const WaitIndicator&) = delete;
  WaitIndicator& operator=(const WaitIndicator&) = delete;
  void Stop() {
    if (!running_) return;
    running_ = false;
    form_.StopWait();
  }

 private:
  FrmQuote& form_;
  bool running_ = true;
};

FrmQuote::FrmQuote(Context& ctx)
    : Form(ctx, "frmquote", "Kelm fare quote"),
      Paxfar(Add<GridControl>("Paxfar")),
      Itifar(Add<GridControl>("Itifar")),
      Label1(Add<Label>("Label1")),
      txtair(Add<TextBox>("txtair")),
      Label2(Add<Label>("Label2")),
      txtAcc(Add<TextBox>("txtAcc")),
      Label3(Add<Label>("Label3")),
      txtCurr(Add<TextBox>("txtCurr")),
      Label4(Add<Label>("Label4")),
      TxtFB(Add<TextBox>("TxtFB")),
      chkPub(Add<CheckBox>("chkPub")),
      CmdQuote(Add<Button>("CmdQuote")),
      cmdRetrieve(Add<Button>("cmdRetrieve")),
      txtcmd(Add<TextBox>("txtcmd")),
      faropt(Add<GridControl>("faropt")),
      txtwait(Add<TextBox>("txtwait")),
      Timer1(Add<Timer>("Timer1")),
      lblorgheight(Add<Label>("lblorgheight")),
      lblorgtop(Add<Label>("lblorgtop")),
      lblTop(Add<Label>("lblTop")),
      chkPreview(Add<CheckBox>("chkPreview")),
      txtPreview(Add<TextBox>("txtPreview")) {
  // Designed to show the selections only; once a quote has produced options the window
  // grows, evenly up and down, to show the options grid below them.
  geo = {600, 0, 12360, 2415};
  // Centres the window vertically: a 2415 high window on a 15360 twip screen gets top 6472; a
  // screen shorter than the window gives 0.
  geo.top = std::max(0, (ctx.desktop.ScreenHeightTwips() - geo.height) / 2);
  defaultButton = "CmdQuote";
  statusControl = "txtwait";
  growControl = "faropt";

  Paxfar.geo = {120, 120, 4335, 2175};
  Itifar.geo = {4575, 120, 4500, 2175};
  faropt.geo = {120, 2415, 12120, 6390};
  for (GridControl* g : {&Paxfar, &Itifar, &faropt}) g->fontName = kCourier;

  struct Field {
    Label& label;
    const char* caption;
    TextBox& box;
    int top;
  };
  // Four label and box pairs stacked 360 twips apart; each label sits 45 below its box's top, and
  // every box upper-cases typed letters.
  for (const Field& f : {Field{Label1, "Plating carrier:", txtair, 120}, Field{Label2, "Account code:", txtAcc, 480},
                         Field{Label3, "Currency:", txtCurr, 840}, Field{Label4, "Farebasis:", TxtFB, 1200}}) {
    f.label.caption = f.caption;
    f.label.buddy = f.box.name;  // the label's letter takes the agent to its box
    f.label.geo = {9195, f.top + 45, 1440, 255};
    f.label.fontName = kVerdana;
    f.box.geo = {10680, f.top, 1560, 315};
    f.box.fontName = kVerdana;
    f.box.onKeyPress = &FrmQuote::UpperKeyPress;
  }
  // USD is the default currency, which ComposeQuoteEntries writes as :USD before /ET.
  txtCurr.SetText("USD");

  chkPub.caption = "Public fare only";
  chkPub.geo = {9195, 1575, 3045, 255};
  chkPub.fontName = kVerdana;

  CmdQuote.caption = "Quote";
  CmdQuote.geo = {10680, 1860, 1560, 375};
  CmdQuote.fontName = kVerdana;
  CmdQuote.onClick = [this] { CmdQuote_Click(); };

  cmdRetrieve.caption = "Retrieve";
  cmdRetrieve.geo = {9195, 1860, 1215, 375};
  cmdRetrieve.fontName = kVerdana;
  cmdRetrieve.visible = false;
  cmdRetrieve.onClick = [this] { cmdRetrieve_Click(); };

  txtcmd.geo = {120, 2310, 8955, 285};
  txtcmd.fontName = kCourier;
  txtcmd.visible = false;

  // The wait text sits a third of the way down; StartWait and the timer recompute this because the
  // window's height changes.
  txtwait.geo = {4080, geo.height / 3, 4200, 375};
  txtwait.fontName = "MS Sans Serif";
  txtwait.bold = true;
  txtwait.locked = true;
  txtwait.SetText("Processing, please wait...");
  txtwait.visible = false;

  // Each 400 ms tick flips the wait text's visibility, so it blinks while the timer is enabled.
  Timer1.interval = 400;
  Timer1.enabled = false;
  Timer1.onTimer = [this] { Timer1_Timer(); };

  // Hidden labels used as storage: lblTop holds the current top, lblorgtop and lblorgheight the
  // original top and height, which the Retry answer in faropt_ButtonClicked reads back.
  for (Label* l : {&lblorgheight, &lblorgtop, &lblTop}) {
    l->geo = {120, 120, 1200, 255};
    l->fontName = kVerdana;
    l->visible = false;
  }

  faropt.grid.onButtonClicked = [this](int col, int row) { faropt_ButtonClicked(col, row); };
  // The detail line names the entry that an option's button files (the question before the
  // filing keeps its fixed text).
  faropt.grid.describe = [](const Sheet& s, int col, int row) {
    Grid::CellInfo info;
    // Only the button row of the three option columns gets a description; its filing entry sits in
    // hidden column col + 3 of that row.
    if (row != 1 || col < 1 || col > 3) return info;
    const std::string filing = s.Text(col + 3, 1);
    const long gap = InStr(filing, "gap");
    info.name = "Option " + NumberText(col);
    // A stored entry of the form U + "gap" + entry has its prefix dropped: with "3,5gapXX" InStr
    // gives 4 and Mid from 7 leaves "XX".
    if (!filing.empty()) info.name += ", filed with " + (gap > 0 ? Mid(filing, gap + 3) : filing);
    return info;
  };

  // The entry preview: hidden until the agent asks for it; shown, it takes a strip under the
  // selections and the options grid moves down by as much.
  chkPreview.caption = "Show entries";
  chkPreview.geo = {9195, 1920, 1425, 255};
  chkPreview.fontName = kVerdana;
  chkPreview.onClick = [this] { ShowPreview(chkPreview.value == 1); };
  // The preview takes the options grid's first place, 120 less than the strip it adds, so a margin
  // stays below it.
  txtPreview.geo = {120, 2415, 12120, kPreviewHeight - 120};
  txtPreview.multiLine = true;
  txtPreview.locked = true;
  txtPreview.showEnd = false;  // read from its first sheet
  txtPreview.visible = false;
  txtPreview.fontName = kCourier;
  // Every tick and every typed character redraws it.
  for (GridControl* g : {&Paxfar, &Itifar}) {
    g->grid.onChange = [this](int, int) { RefreshPreview(); };
    g->grid.onButtonClicked = [this](int, int) { RefreshPreview(); };
  }
  for (TextBox* t : {&txtair, &txtAcc, &txtCurr, &TxtFB}) t->onChange = [this] { RefreshPreview(); };
  chkPub.onClick = [this] { RefreshPreview(); };

  // Empty grids with their titles until the booking is read.
  ClearPassengerGrid();
  ClearItineraryGrid();
  SetupOptionsGrid();
}

// Upper-cases one typed character by way of a one-character string.
char FrmQuote::UpperKeyPress(char c) { return UCase(std::string(1, c))[0]; }

void FrmQuote::Form_Load() {
  // Records the top and height the window opens with, before any preview or options change them.
  lblTop.caption = NumberText(geo.top);
  lblorgheight.caption = NumberText(geo.height);
  try {
    // Reads the booking at load; a failure is reported without closing the window, anything but a
    // RuntimeError under number 5 with source kelmfare.
    cmdRetrieve_Click();
  } catch (const RuntimeError& e) {
    ReportRuntimeError(ctx_.desktop, e.number(), e.source(), e.description(), mb::kOk, false);
  } catch (const std::exception& e) {
    ReportRuntimeError(ctx_.desktop, 5, "kelmfare", e.what(), mb::kOk, false);
  }
}

void FrmQuote::ShowPreview(bool show) {
  // Only a change of state moves things, so repeated calls with the same value never shift the
  // options grid twice; the preview is redrawn either way.
  if (show != txtPreview.visible) {
    const int delta = show ? kPreviewHeight : -kPreviewHeight;
    geo.height += delta;
    faropt.geo.top += delta;
    txtPreview.visible = show;
  }
  RefreshPreview();
}

void FrmQuote::RefreshPreview() {
  // Hidden, the preview composes nothing and only empties its text when that text is not already
  // empty.
  if (!txtPreview.visible) {
    if (!txtPreview.Text().empty()) txtPreview.SetText("");
    return;
  }
  // The same composition CmdQuote_Click makes from the grids and fields as they stand, so the
  // preview shows the main entry a quote would send, or the selection error instead.
  const QuoteEntries q = ComposeQuoteEntries(ItineraryRows(), PassengerRows(), Fields());
  if (!q.error.empty())
    txtPreview.SetText(PreviewText({{"", {}, {q.error}}}));
  else
    txtPreview.SetText(PreviewText({{"", {q.main}, {}}}, {"the alternative quotes, when no fare is valid"}));
}

// Records the placed top; the Retry answer of a filing restores it.
void FrmQuote::Form_Activate() { lblorgtop.caption = NumberText(geo.top); }

void FrmQuote::Timer1_Timer() {
  txtwait.geo.top = geo.height / 3;
  txtwait.visible = !txtwait.visible;
}

void FrmQuote::StartWait() {
  Timer1.enabled = true;
  txtwait.geo.top = geo.height / 3;
  txtwait.visible = true;
}

void FrmQuote::StopWait() {
  txtwait.visible = false;
  Timer1.enabled = false;
}

// ---------------------------------------------------------------------------------------
// Retrieval

void FrmQuote::SetupOptionsGrid() {
  Sheet& s = faropt.grid.S();
  // Six columns: 1-3 show the options, 4-6 stay hidden and hold each option's filing entry in row
  // 1; row 1 carries the choose buttons, row 2 the option header, and fare and component rows are
  // added below.
  s.Reset(6);
  s.SetMaxRows(2);
  for (int n = 1; n <= 3; ++n) {
    s.SetText(n, 0, "Option " + NumberText(n));
    s.SetType(n, 1, CellType::Button);
    s.SetText(n, 1, kChooseOption);
    s.SetText(n, 2, kOptionHeader);
    // 105 / 3 gives 35 per option column; LayOutOptions divides by the number of shown options
    // instead.
    s.SetColWidth(n, 105.0 / 3);
    s.SetColHidden(n + 3, true);
  }
  // No quote yet: no option column is shown.
  for (int n = 1; n <= 3; ++n) s.SetColHidden(n, true);
  s.SetHeaderRowHidden(true);
  s.SetRowHeight(1, 22);
  CourierCells(s, 1, kOptionFontSize);
  CourierCells(s, 2, kOptionFontSize);
}

void FrmQuote::cmdRetrieve_Click() {
  SetupOptionsGrid();

  // Asks for the booking alone through an XML session; a failing answer shows the no-booking
  // message.
  auto session = ctx_.host.CreateXmlSession();
  XmlDocument doc;
  RunXmlRequest(*session, req::kBookingOnly, doc);
  if (BookingAnswerFails(doc, true)) StopWithMessage(ctx_.desktop, kNoBookingMessage);

  const Booking booking = ReadBooking(doc);

  // Passengers in name order; a child's remark P-Cnn gives its passenger the type Cnn.
  RaiseIf(booking.passengersFault);
  std::vector<std::string> types;
  types.reserve(booking.passengers.size());
  // Every passenger starts as INF or ADT from its infant flag, in the booking's passenger order.
  for (const BookingPassenger& p : booking.passengers) types.push_back(p.infant ? "INF" : "ADT");
  for (const ChildRemark& remark : booking.childRemarks) {
    // A remark naming passenger 0 or beyond the count raises a subscript error instead of writing
    // outside the list.
    if (remark.passenger < 1 || remark.passenger > static_cast<long>(types.size()))
      throw RuntimeError(err::kSubscript, "Subscript out of range");
    types[static_cast<size_t>(remark.passenger - 1)] = Mid(remark.text, 3);
  }

  // Segments, by their booking numbers.
  std::vector<QuoteSegment> segments;
  segments.reserve(booking.segments.size());
  // QuoteSegmentOf's check for an ARNK number runs on each segment before the booking's segment
  // fault is checked.
  for (const BookingSegment& b : booking.segments) segments.push_back(QuoteSegmentOf(b));
  RaiseIf(booking.segmentsFault);
  // Stable, so segments sharing a number keep the booking's order.
  std::stable_sort(segments.begin(), segments.end(),
                   [](const QuoteSegment& a, const QuoteSegment& b) { return a.number < b.number; });

  std::string plating;
  // The plating carrier is the carrier of segment 1; it stays empty when no segment has that
  // number or segment 1 is an ARNK, and a repeated number 1 leaves the last one's carrier.
  for (const QuoteSegment& s : segments)
    if (s.number == 1) plating = s.carrier;
  txtair.SetText(plating);

  // Unflown segments, each row keeping its booking segment number for the entries.
  Sheet& iti = Itifar.grid.S();
  ClearItineraryGrid();
  // One row per unflown segment; itinerarySegments_ is filled in the same loop, so its index stays
  // in step with the rows.
  iti.SetMaxRows(static_cast<int>(
      std::count_if(segments.begin(), segments.end(), [](const QuoteSegment& s) { return !s.flown; })));
  int row = 0;
  for (const QuoteSegment& s : segments) {
    if (s.flown) continue;
    ++row;
    CourierCells(iti, row);
    // Every unflown segment starts ticked for the quote and not marked as transit.
    TickBox(iti, 1, row, SegmentCaption(s), 1);
    TickBox(iti, 2, row, "", 0);
    itinerarySegments_.push_back(s.number);
  }

  Sheet& pax = Paxfar.grid.S();
  ClearPassengerGrid();
  pax.SetMaxRows(static_cast<int>(booking.passengers.size()));
  // Row r shows passenger r - 1 of the booking; column 2 is the editable type and hidden column 3
  // keeps the type read, which ComposeQuoteEntries compares to spot a changed type.
  for (int row = 1; row <= pax.MaxRows(); ++row) {
    const std::string& type = types[static_cast<size_t>(row - 1)];
    CourierCells(pax, row);
    TickBox(pax, 1, row, booking.passengers[static_cast<size_t>(row - 1)].Name(), 1);
    pax.SetText(2, row, type);
    pax.SetText(3, row, type);
    // A typed passenger type is upper case, as the text boxes make their letters.
    pax.At(2, row).charCase = CharCase::Upper;
  }
  RefreshPreview();
}

void FrmQuote::ClearItineraryGrid() {
  Sheet& s = Itifar.grid.S();
  // Reset drops the previous rows, and itinerarySegments_ is emptied with them so the two stay in
  // step.
  s.Reset(2);
  s.SetText(1, 0, "Itinerary");
  s.SetText(2, 0, "Transit");
  s.SetColWidth(1, 30);
  s.SetColWidth(2, 7.5);
  itinerarySegments_.clear();
}

int FrmQuote::ItinerarySegmentNumber(int row) const {
  if (row >= 1 && row <= static_cast<int>(itinerarySegments_.size()))
    return itinerarySegments_[static_cast<size_t>(row - 1)];
  // Outside the recorded rows the row number itself stands as the segment number.
  return row;
}

void FrmQuote::ClearPassengerGrid() {
  Sheet& s = Paxfar.grid.S();
  s.Reset(3);
  s.SetText(1, 0, "Pax name");
  s.SetText(2, 0, "Pax type");
  s.SetColWidth(1, 27);
  s.SetColWidth(2, 9);
  s.SetColHidden(3, true);
}

std::vector<QuoteSegmentRow> FrmQuote::ItineraryRows() const {
  std::vector<QuoteSegmentRow> rows;
  const Sheet& s = Itifar.grid.S();
  for (int r = 1; r <= s.MaxRows(); ++r) {
    QuoteSegmentRow row;
    row.caption = s.At(1, r).caption;
    // Ticked is value 1 in column 1; transit is value 1 in column 2.
    row.ticked = s.Value(1, r) == 1;
    row.transit = s.Value(2, r) == 1;
    row.number = ItinerarySegmentNumber(r);
    rows.push_back(row);
  }
  return rows;
}

std::vector<QuotePassengerRow> FrmQuote::PassengerRows() const {
  std::vector<QuotePassengerRow> rows;
  const Sheet& s = Paxfar.grid.S();
  // Each row gives ticked, the type as now typed and the type read from the booking, in that
  // order.
  for (int r = 1; r <= s.MaxRows(); ++r) rows.push_back({s.Value(1, r) == 1, s.Text(2, r), s.Text(3, r)});
  return rows;
}

// ---------------------------------------------------------------------------------------
// The quote

void FrmQuote::ResetOptionsGrid() {
  Sheet& s = faropt.grid.S();
  // Cutting back to two rows drops the previous quote's fare and component rows while keeping the
  // buttons and header.
  s.SetMaxRows(2);
  for (int n = 1; n <= 3; ++n) {
    // A column is shown only once this quote gives it an option: an earlier quote's column
    // must neither show nor file anything.
    s.SetColHidden(n, true);
    s.SetColWidth(n, 105.0 / 3);
    // With the hidden filing entry emptied, faropt_ButtonClicked ignores the column as well.
    s.SetText(n + 3, 1, "");
  }
}

int FrmQuote::AddOptionRow() {
  Sheet& s = faropt.grid.S();
  // Appends one row at the bottom in the options' smaller fixed-pitch font and returns its number.
  s.SetMaxRows(s.MaxRows() + 1);
  CourierCells(s, s.MaxRows(), kOptionFontSize);
  return s.MaxRows();
}

// Adds rows until the grid has at least the given count; a grid already that long is left as it
// is.
void FrmQuote::EnsureOptionRows(int rows) {
  while (faropt.grid.S().MaxRows() < rows) AddOptionRow();
}

QuoteFields FrmQuote::Fields() const {
  QuoteFields fields;
  // The separator is asked from the host on each call and is used twice in a row in the
  // alternative entries.
  fields.separator = SeparatorCharacter(ctx_.host);
  fields.account = txtAcc.Text();
  fields.fareBasis = TxtFB.Text();
  fields.carrier = txtair.Text();
  fields.currency = txtCurr.Text();
  fields.publicOnly = chkPub.value == 1;
  return fields;
}

void FrmQuote::CmdQuote_Click() {
  // The fields are read before the wait starts; every return after it stops the wait before a
  // message box.
  const QuoteFields fields = Fields();
  WaitIndicator wait(*this);
  ResetOptionsGrid();

  const QuoteEntries q = ComposeQuoteEntries(ItineraryRows(), PassengerRows(), fields);
  if (!q.error.empty()) {
    wait.Stop();
    ctx_.desktop.MsgBox(q.error, mb::kCritical, "Error");
    return;
  }
  txtcmd.SetText(q.main);

  // One terminal object for the whole quote, alternatives included.
  auto terminal = ctx_.host.CreateTerminal();
  // This terminal is passed on to RunAlternatives, so the main entry and the alternatives go
  // through one terminal object.
  MakeEntryPaged(*terminal, q.main);
  // Index 0 marks the main entry's page; the alternatives use 1 to 3.
  const QuotePage page = ReadQuotePage(RawResponseLines(*terminal), q.main, 0);

  if (page.kind == QuotePage::Quoted) {
    wait.Stop();
    // With a fare basis typed the agent is warned instead of simply asked; yes opens FrmFF in
    // either case.
    const int answer =
        fields.fareBasis.empty()
            ? ctx_.desktop.MsgBox("Fare quote sucessfully. Do you want to view fare mask", mb::kYesNoQuestion,
                                  "Kelm fare")
            : ctx_.desktop.MsgBox("Farebasis code modified fare and will not be GUARANTEED. Continue with fare mask",
                                  mb::kYesNoQuestion, "Warning");
    if (answer == vbYes) ctx_.forms.Show("FrmFF");
    return;
  }
  if (page.kind == QuotePage::NoFare) {
    RunAlternatives(*terminal, q, wait);
    return;
  }
  // Any other page kind only shows its message.
  wait.Stop();
  ctx_.desktop.MsgBox(page.message, mb::kCritical, "Kelm fare");
}

void FrmQuote::RunAlternatives(HostTerminal& terminal, const QuoteEntries& q, WaitIndicator& wait) {
  Sheet& s = faropt.grid.S();
  const std::vector<QuoteSegmentRow> rows = ItineraryRows();
  // Starts at three shown options and loses one for each column hidden below; LayOutOptions
  // divides the width by what is left.
  int visibleCount = 3;
  std::string lastKept;

  for (int n = 1; n <= 3; ++n) {
    ctx_.desktop.Progress(*this, "Trying option " + std::to_string(n) + " of 3");
    // Alternative n is q.alt[n - 1].
    MakeEntryPaged(terminal, q.alt[n - 1]);
    QuotePage page = ReadQuotePage(RawResponseLines(terminal), q.main, n);
    if (n == 1) lastKept.clear();

    // A quote on an alternative entry ends the run with its message, leaving later alternatives
    // untried and the options unlaid.
    if (page.kind == QuotePage::Quoted) {
      wait.Stop();
      ctx_.desktop.MsgBox(page.message, mb::kCritical, "Kelm fare");
      return;
    }
    if (page.kind == QuotePage::NoFare) {
      // No fare for this alternative hides its column; its filing cell stays as ResetOptionsGrid
      // emptied it.
      s.SetColHidden(n, true);
      --visibleCount;
      continue;
    }

    std::vector<std::string>& stored = page.lines;

    // Fare lines under the column header.
    const FareLines fares = n == 1 ? ReadSingleLineFares(stored, q.currency) : ReadPairedLineFares(stored, q.currency);
    if (n == 1) {
      // Option 1 appends a row per fare from row 3; options 2 and 3 write their fares from row 3
      // down in their own column, adding rows only when the grid is shorter.
      for (const std::string& text : fares.shown) s.SetText(n, AddOptionRow(), text);
    } else {
      int next = 3;
      for (const std::string& text : fares.shown) {
        EnsureOptionRows(next);
        s.SetText(n, next++, text);
      }
    }

    // The construction of the most expensive fare line gives the components.
    MakeEntryPaged(terminal, "FQN" + NumberText(fares.bestIndex));
    // The construction's lines are normalised and added after the fare page's lines, and the
    // components are read from the whole.
    for (const std::string& line : RawResponseLines(terminal)) stored.push_back(NormaliseLine(line));
    const std::vector<std::string> components = ReadFareComponents(stored);
    // Component rows are always appended at the grid's bottom, below every row written so far by
    // any option.
    for (const std::string& component : components) s.SetText(n, AddOptionRow(), component);

    const SegmentText segmentText = BuildSegmentText(rows, components);
    // The filing entry joins the segment text with the passenger part and the suffix built from
    // the quote's modifiers.
    const std::string filing = FilingEntry(segmentText.text, q.P, q.filingSuffix);
    // Compared with the most recently kept entry only: options giving A, B, A keep all three
    // shown, while A, A hides option 2.
    if (n > 1 && filing == lastKept) {
      s.SetColHidden(n, true);
      --visibleCount;
    } else {
      lastKept = filing;
      s.SetColHidden(n, false);
    }
    // Since lastKept equals filing on both branches, this stores the option's own entry; when the
    // segment text has a gap, the unticked segment list and "gap" go before it for the click
    // handler to warn about.
    s.SetText(n + 3, 1, (segmentText.gap ? q.U + "gap" : std::string()) + lastKept);
  }

  // Zero only when every column was hidden by no fare or a repeat.
  if (visibleCount == 0) {
    // Nothing to choose from: say so instead of showing an empty options grid.
    wait.Stop();
    ctx_.desktop.MsgBox(kNoOptionMessage, mb::kExclamation, "Kelm fare");
    return;
  }
  LayOutOptions(visibleCount);
  wait.Stop();
}

void FrmQuote::LayOutOptions(int visibleCount) {
  Sheet& s = faropt.grid.S();
  for (int n = 1; n <= 3; ++n) {
    // Divides 105 among the shown options: two shown give 52.5 each.
    s.SetColWidth(n, 105.0 / visibleCount);
    // Rows from 2 on, header included, are shaded and locked; row 1 is left alone so its buttons
    // still work.
    for (int r = 2; r <= s.MaxRows(); ++r) {
      s.SetBack(n, r, kOptionColours[n - 1]);
      s.SetLocked(n, r, true);  // the options are read, not edited
    }
  }
  // Grow evenly up and down around the old centre.
  geo.top -= (kResultHeight + PreviewHeight() - geo.height) / 2;
  geo.height = kResultHeight + PreviewHeight();
  lblTop.caption = NumberText(geo.top);
}

// ---------------------------------------------------------------------------------------
// Filing the chosen option

void FrmQuote::faropt_ButtonClicked(int col, int row) {
  // Only the button row of the three option columns files anything.
  if (row != 1 || col < 1 || col > 3) return;
  Sheet& s = faropt.grid.S();
  if (s.ColHidden(col)) return;  // no option of this quote stands in the column
  const std::string filing = s.Text(col + 3, 1);
  if (filing.empty()) return;  // no option was produced in this column

  if (ctx_.desktop.MsgBox("Fare quoted with this option will not be GUARANTEED. Continue", mb::kYesNoQuestion,
                          "Warning") != vbYes)
    return;

  // A stored gap form holds the unticked segments before "gap" and the entry after it.
  std::string entry = filing;
  const long gap = InStr(filing, "gap");
  if (gap > 0) {
    // Everything before "gap" is U, the unticked segment numbers joined by commas.
    const std::string unticked = Left(filing, gap - 1);
    const int answer = ctx_.desktop.MsgBox("You should cancel segment " + unticked +
                                               " to get correct result. Otherwise the program may return "
                                               "different fare or no fare at all",
                                           mb::kAbortRetryIgnoreExclamation, "Kelm fare");
    // Abort ends the program; Retry restores the original top and height (plus the preview strip
    // when shown) and files nothing; Ignore files the entry after "gap".
    if (answer == vbAbort) ctx_.desktop.EndProgram();
    if (answer == vbRetry) {
      geo.top = static_cast<int>(ValInt(lblorgtop.caption));
      geo.height = static_cast<int>(ValInt(lblorgheight.caption)) + PreviewHeight();
      return;
    }
    entry = Mid(filing, gap + 3);
  }

  // The action is recorded as stopped with the failing line, or as done once no line refuses the
  // filing.
  ActionScope history(ctx_, "frmquote", "filing");
  WaitIndicator wait(*this);
  auto terminal = ctx_.host.CreateTerminal();
  // The first line containing the refusal text stops the filing.
  for (const std::string& line : ReadResponseLines(*terminal, entry)) {
    if (Contains(line, kUnableToFile)) {
      history.Stopped(line, entry);
      wait.Stop();
      ctx_.desktop.MsgBox(line, mb::kCritical, "Kelm fare");
      return;
    }
  }
  wait.Stop();
  history.Done();
  // Marks for FrmFF that it was opened from the quote, before showing it and hiding this window.
  ctx_.shared.OpenedFromQuote = true;
  ctx_.forms.Show("FrmFF");
  ctx_.forms.Hide(*this);
}

}  // namespace kf
