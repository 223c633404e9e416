/*
 * Builds the parameter dialog in code and ties it to link runs that read or write the ticked rows.
 * The buttons start a run through runs_, which also decides when they are enabled; a read takes
 * the ticks, a write takes a plan made from a snapshot of the controls. Results come back as view
 * calls that fill the controls, by way of journal_view_ for a read and directly for a write. The
 * control arrays are indexed by row or editor number and must be filled before load_step and the
 * later methods use them. Closing the dialog stops its run.
 */
#include "params/frm_qt.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <algorithm>
#include <memory>

#include "link/view_channel.h"
#include "params/params_capture.h"
#include "params/presets.h"
#include "params/read_sequence.h"
#include "params/write_sequence.h"
#include "session/journal_keeper.h"
#include "session/run_controls.h"
#include "session/session.h"
#include "widgets/control_names.h"
#include "widgets/system_colors.h"
#include "widgets/window_fonts.h"

namespace pq::params {

namespace {

const QColor kBackground(224, 224, 224);
const QColor kNavy(0, 0, 128);
const QColor kPurple(128, 0, 128);

QString color_css(const QColor& c) { return c.name(QColor::HexRgb); }

// A caption or header label: 10.5 pt bold navy "宋体", transparent.
QLabel* caption_label(QWidget* parent, const QString& text, const QString& name) {
  auto* label = named(new QLabel(text, parent), name, text);
  label->setFont(song_font(10.5, true));
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, kNavy);
  label->setPalette(p);
  return label;
}

// The styled header buttons: caption in white on their colour.
QPushButton* styled_button(QWidget* parent, const QString& text, const QString& name,
                           const QColor& colour, const QRect& place) {
  auto* button = named(new QPushButton(text, parent), name, text);
  button->setGeometry(place);
  button->setFont(song_font(10.5, true));
  // The sheet needs its own colour for the disabled state: the white set for the button would
  // otherwise apply there too, and a disabled button would look like an enabled one.
  button->setStyleSheet(
      QStringLiteral("QPushButton { background-color: %1; color: white; border: 2px outset %1; }"
                     "QPushButton:pressed { border-style: inset; }"
                     "QPushButton:disabled { color: #d0d0d0; }")
          .arg(color_css(colour)));
  return button;
}

// The alarm table's frame: the rectangle around it and the purple line
// between captions and values.
class AlarmFrame : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;

 protected:
  void paintEvent(QPaintEvent* event) override {
    // The base class paints first, so the table's lines lie over the group box and not under it.
    QGroupBox::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QPen(Qt::black, 1));
    // With a one-pixel pen drawRect covers one pixel more than the rectangle's size each way.
    // Taking one off makes the outline exactly 345 by 241.
    painter.drawRect(QRect(16, 24, 345, 241).adjusted(0, 0, -1, -1));  // Shape1
    painter.setPen(QPen(kPurple, 1));
    // The captions end at x = 148 (38 + 110) and the enable boxes start at 158.
    painter.drawLine(148, 26, 148, 262);  // Line1(36)
  }
};

// Where the alarm rows lie: 0..6 top to bottom, then 10 and 11; the hidden
// rows 7, 8, 9 lie under rows 10 and 11.
int alarm_line(int r) {
  if (r <= 7) return r;
  if (r <= 9) return 8;
  return r - 3;
}

// The instrument's enable values: 0 clear, 1 ticked, 2 greyed.
Qt::CheckState check_state(int value) {
  return value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked;
}
// The inverse of check_state, so a box left as it was read writes back the same value. A change to
// one needs the same change to the other.
int enable_value_of(Qt::CheckState state) {
  return state == Qt::Checked ? 1 : state == Qt::PartiallyChecked ? 2 : 0;
}

}  // namespace

frm_qt::frm_qt(pq::app::Session& session, QWidget* parent) : QDialog(parent), session_(session) {
  setObjectName(QStringLiteral("frm_qt"));
  // The dialog deletes itself once closed, so it must be created with new, and a plain pointer to
  // it is dangling after that.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(true);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(896, 520);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, kBackground);
  setPalette(p);
  // The enable states count as known from the start, so a box that was not touched is written as
  // 0. Only a failed read makes one unknown.
  enable_known_.fill(true);

  // These four build steps fill the control arrays. load_step comes after them because it goes
  // through the editors and ticks the selection boxes.
  build_header();
  build_settings_frame();
  build_alarm_frame();
  build_hidden_controls();
  load_step();

  // Must exist before update_controls runs below, as that asks runs_ whether a run may start.
  runs_ = new pq::app::RunControls(session_, this, [this] { update_controls(); });
  // Wraps the window's own view interface together with the session's journal. start_read hands
  // this object to its sequence in place of the window.
  journal_view_ =
      std::make_unique<params::ParamsCapture>(static_cast<ParamsView&>(*this), session_.journal());
  update_controls();
}

frm_qt::~frm_qt() {
  // A read stopped by closing: its last calls never reach the window.
  if (journal_view_) journal_view_->abandon();
}

void frm_qt::build_header() {
  const char* const title_source = QT_TR_NOOP("仪表参数设置");
  const QString title = tr(title_source);
  QFont title_font = song_font(18, true, true);
  title_font.setUnderline(true);
  // A translated title longer than the Chinese one gets a smaller size
  // rather than running under the progress text.
  constexpr int kTitleRoom = 156 - 4 - 4;
  // Shrinks in half-point steps and stops at 10 pt even if the title is still too wide. The room
  // is 148 pixels: the progress label starts at 156, less the title's left edge at 4 and 4 to
  // spare. An untranslated title keeps its 18 pt.
  while (title != QString::fromUtf8(title_source) &&
         QFontMetrics(title_font).horizontalAdvance(title) > kTitleRoom &&
         title_font.pointSizeF() > 10)
    title_font.setPointSizeF(title_font.pointSizeF() - 0.5);
  // The white one under the orange one: a shadowed title.
  auto* shadow = named(new QLabel(title, this), indexed("Label1", 1), title);
  shadow->setFont(title_font);
  shadow->move(2, 8);
  shadow->adjustSize();
  QPalette white = shadow->palette();
  white.setColor(QPalette::WindowText, Qt::white);
  shadow->setPalette(white);
  // Later siblings are stacked on top, so this label has to be created after the white one.
  auto* front = named(new QLabel(title, this), indexed("Label1", 0), title);
  front->setFont(title_font);
  front->move(4, 8);
  front->adjustSize();
  QPalette orange = front->palette();
  orange.setColor(QPalette::WindowText, QColor(192, 64, 0));
  front->setPalette(orange);

  progress_label_ = named(new QLabel(this), indexed("Label2", 1));
  progress_label_->setGeometry(156, 16, 317, 21);
  progress_label_->setAlignment(Qt::AlignCenter);
  progress_label_->setFont(song_font(10.5, true));
  // A child label does not fill its background by default; without this the Window colour set
  // below would not show.
  progress_label_->setAutoFillBackground(true);
  QPalette progress = progress_label_->palette();
  progress.setColor(QPalette::Window, system_color(SystemColor::MenuText));
  progress.setColor(QPalette::WindowText, system_color(SystemColor::HighlightText));
  progress_label_->setPalette(progress);
  // Stays hidden until transfer_progress shows it, and transfer_over hides it again.
  progress_label_->hide();

  read_button_ = styled_button(this, tr("召测"), indexed("CurtButton1", 0), QColor(255, 128, 0),
                               QRect(476, 0, 69, 37));
  write_button_ =
      styled_button(this, tr("设置"), indexed("CurtButton1", 1), kPurple, QRect(728, 0, 69, 37));
  exit_button_ = styled_button(this, tr("退出"), QStringLiteral("CurtButton2"),
                               QColor(192, 192, 255), QRect(828, 0, 69, 37));
  connect(read_button_, &QPushButton::clicked, this, [this] { start_read(); });
  connect(write_button_, &QPushButton::clicked, this, [this] { start_write(); });
  // close() passes through closeEvent, so this button stops a run just as the title bar's close
  // button does.
  connect(exit_button_, &QPushButton::clicked, this, [this] { close(); });

  // QT_TR_NOOP marks the texts for translation but leaves them as they are. The loop can then
  // compare each with its tr() result to find out whether a translation is in use.
  const char* const sources[3] = {QT_TR_NOOP("常规"), QT_TR_NOOP("全不选"), QT_TR_NOOP("全选")};
  bool translated = false;
  const int xs[3] = {572, 616, 672};
  for (int k = 0; k < 3; ++k) {
    const QString text = tr(sources[k]);
    translated = translated || text != QString::fromUtf8(sources[k]);
    auto* option = named(new QRadioButton(text, this), indexed("Option1", k), text);
    option->move(xs[k], 10);
    option->adjustSize();
    preset_options_[k] = option;
    // toggled is also sent by the option that goes off; acting only on the one going on applies
    // the preset once per change. Clicking the option that is already on sends nothing and leaves
    // hand-made ticks alone.
    connect(option, &QRadioButton::toggled, this, [this](bool on) {
      if (on) apply_preset();
    });
  }
  // Translated captions longer than the Chinese ones would run into each
  // other: the options then share the room between the two buttons.
  bool crowded = false;
  if (translated) {
    // The last option is measured against the write button, the other two against their right-hand
    // neighbour.
    crowded = preset_options_[2]->geometry().right() >= write_button_->x();
    for (int k = 0; k < 2; ++k)
      crowded = crowded || preset_options_[k]->geometry().right() >= preset_options_[k + 1]->x();
  }
  if (crowded) {
    const int left = read_button_->geometry().right() + 1;
    int used = 0;
    for (QRadioButton* option : preset_options_) used += option->width();
    // Three options leave four gaps. The room runs from 545 to 728, so options 150 pixels wide in
    // total get gaps of (183 - 150) / 4 = 8 and the first starts at 553. When they are wider than
    // the room, the gap is 0 and they stand edge to edge.
    const int gap = std::max(0, (write_button_->x() - left - used) / 4);
    int x = left + gap;
    for (QRadioButton* option : preset_options_) {
      option->move(x, 10);
      x += option->width() + gap;
    }
  }

  identity_label_ = named(new QLabel(this), QStringLiteral("Label4"));
  identity_label_->setGeometry(0, 476, 889, 41);
  identity_label_->setFont(song_font(10.5));
  identity_label_->setWordWrap(true);
  QPalette grey = identity_label_->palette();
  grey.setColor(QPalette::WindowText, QColor(128, 128, 128));
  identity_label_->setPalette(grey);
}

// Lays out one row from `x`: the tick box in the first 18 pixels, then the caption, then the
// editor. The tick box is stored under the row's index but the editor under row.editor(), so the
// two arrays must not be indexed alike.
void frm_qt::add_setting_row(QWidget* frame, int index, int x, int y, int caption_width,
                             int editor_width) {
  const SettingRow& row = setting_row(index);
  const QString shown = shown_table_text(row.caption);
  auto* box = named(new QCheckBox(frame), indexed("Check2", index), shown);
  box->setGeometry(x, y + 4, 18, 18);
  selection_boxes_[index] = box;

  auto* caption = caption_label(frame, shown, indexed("Label2", row.label));
  // A caption too long for its place breaks where it has two spaces.
  if (caption->fontMetrics().horizontalAdvance(shown) > caption_width) {
    caption->setText(shown.trimmed().replace(QStringLiteral("  "), QStringLiteral("\n")));
    // Two lines need 36 pixels instead of 26; starting 5 higher keeps the caption's middle at y +
    // 13, level with the one-line captions.
    caption->setGeometry(x + 18, y - 5, caption_width, 36);
  } else {
    caption->setGeometry(x + 18, y, caption_width, 26);
  }

  auto* editor = named(new QComboBox(frame), indexed("Combo2", row.editor()), shown);
  // List editors hold only their entries; the text kinds take what is typed.
  editor->setEditable(!row.is_list());
  editor->addItems(shown_entries(row));
  // Adding entries to an empty combo box selects the first one. This takes the selection back, and
  // load_step makes the first choice later.
  editor->setCurrentIndex(-1);
  editor->setFont(song_font(10.5));
  editor->setGeometry(x + 18 + caption_width, y + 2, editor_width, 22);
  editors_[row.editor()] = editor;

  // A row that is not shown still gets its controls, because apply_preset and snapshot go through
  // all rows without testing for null.
  for (QWidget* w :
       {static_cast<QWidget*>(box), static_cast<QWidget*>(caption), static_cast<QWidget*>(editor)})
    w->setVisible(row.shown);
}

void frm_qt::build_settings_frame() {
  auto* frame =
      named(new QGroupBox(tr("常规参数"), this), QStringLiteral("Frame1"), tr("常规参数"));
  frame->setGeometry(0, 40, 521, 437);
  frame->setFont(song_font(10.5, true));
  // The arrays give the order on screen, which is not quite index order: row 24 stands above row
  // 23.
  const int left[] = {12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 24, 23, 25};
  for (int line = 0; line < int(std::size(left)); ++line)
    add_setting_row(frame, left[line], 8, 22 + 29 * line, 140, 92);
  // Row 30 lies in row 29's place.
  const int right[] = {26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38};
  int line = 0;
  for (int index : right) {
    if (index == 30) --line;
    add_setting_row(frame, index, 266, 22 + 29 * line, 122, 112);
    ++line;
  }
}

// Fills the selection boxes of the alarm rows and of the setting rows placed below the table.
// Together with build_settings_frame it has to cover the indexes below kRowCount, which
// apply_preset and snapshot use directly.
void frm_qt::build_alarm_frame() {
  auto* frame = new AlarmFrame(tr("报警参数设置"), this);
  name_control(frame, QStringLiteral("Frame2"), tr("报警参数设置"));
  frame->setGeometry(524, 40, 369, 437);
  frame->setFont(song_font(10.5, true));

  const QString headers[4] = {tr("报警设置"), tr("使能"), tr("上限值"), tr("下限值")};
  const int header_x[4] = {40, 150, 200, 286};
  for (int k = 0; k < 4; ++k) {
    auto* label = caption_label(frame, headers[k], indexed("Label3", k));
    label->setGeometry(header_x[k], 28, k == 0 ? 100 : 70, 20);
  }
  for (const AlarmRow& alarm : alarm_rows()) {
    const int r = alarm.index;
    // Lines are 23 pixels apart: row 0 lies at y = 52 and row 6 at y = 190.
    const int y = 52 + 23 * alarm_line(r);
    const QString shown = shown_table_text(alarm.caption);
    auto* box = named(new QCheckBox(frame), indexed("Check2", r), shown);
    box->setGeometry(20, y + 2, 18, 18);
    selection_boxes_[r] = box;
    auto* caption = caption_label(frame, shown, indexed("Label3", 7 + r));
    caption->setGeometry(38, y, 110, 22);
    auto* enable = named(new EnableBox(frame), indexed("Check1", r), tr("%1 使能").arg(shown));
    enable->setGeometry(158, y + 2, 18, 18);
    enable_boxes_[r] = enable;
    // clicked comes from the user and not from setCheckState. With a state-change signal,
    // value_read's clearing of the box after a failed read could mark the state as known again.
    connect(enable, &QCheckBox::clicked, this, [this, r] { enable_known_[r] = true; });
    auto* upper = named(new QLineEdit(frame), indexed("Text1", r), tr("%1 上限值").arg(shown));
    upper->setGeometry(186, y, 84, 22);
    upper->setFont(song_font(10.5));
    upper_boxes_[r] = upper;
    // The lower limits' names start at 32, which keeps them apart from the upper limits' names
    // under the same "Text1".
    auto* lower = named(new QLineEdit(frame), indexed("Text1", 32 + r), tr("%1 下限值").arg(shown));
    lower->setGeometry(274, y, 84, 22);
    lower->setFont(song_font(10.5));
    lower_boxes_[r] = lower;
    for (QWidget* w : std::initializer_list<QWidget*>{box, caption, enable, upper, lower})
      w->setVisible(alarm.shown);
  }
  // Below the table: two rows share a line where they sit side by side.
  add_setting_row(frame, 39, 8, 276, 108, 56);
  add_setting_row(frame, 43, 190, 276, 100, 52);
  add_setting_row(frame, 40, 8, 312, 108, 56);
  add_setting_row(frame, 44, 190, 312, 100, 52);
  add_setting_row(frame, 41, 8, 348, 108, 56);
  add_setting_row(frame, 42, 8, 384, 124, 150);
}

void frm_qt::build_hidden_controls() {
  // The reset list and the "复位"/"对时" buttons carry no operation.
  auto* reset = styled_button(this, tr("复位"), indexed("CurtButton1", 2), QColor(255, 128, 0),
                              QRect(476, -100, 69, 37));
  auto* clock = styled_button(this, tr("对时"), indexed("CurtButton1", 3), QColor(255, 128, 0),
                              QRect(560, -100, 69, 37));
  auto* caption = caption_label(this, tr("复位："), indexed("Label2", 0));
  auto* list = named(new QComboBox(this), indexed("Combo2", 0), tr("复位："));
  list->addItems({tr("复位电能"), tr("需量"), tr("最小值/最大值"), tr("历史报警纪录"),
                  tr("继电器输出1计数器"), tr("继电器输出2计数器"), tr("所有继电器输出计数器"),
                  tr("设置数据为出厂默认值")});
  // load_step calls into each element of editors_ without a null test, so this place must be
  // filled although the list stays hidden.
  editors_[0] = list;
  for (QWidget* w : std::initializer_list<QWidget*>{reset, clock, caption, list}) w->hide();
}

void frm_qt::load_step() {
  // The position is the corner of the primary screen, not one relative to the parent window;
  // without a screen the dialog stays where it is.
  if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->geometry().topLeft());
  setWindowTitle(tr("仪表参数设置 [%1]").arg(session_.device_title()));
  // Every editor with entries shows its first one; those without stay empty.
  for (QComboBox* editor : editors_)
    if (editor->count() > 0) editor->setCurrentIndex(0);
  preset_options_[0]->setChecked(true);
  apply_preset();
}

// Sets each row's tick, hidden rows included, so ticks made by hand are lost. With neither of the
// other two options on, the usual preset applies.
void frm_qt::apply_preset() {
  Preset preset = Preset::Usual;
  if (preset_options_[1]->isChecked()) preset = Preset::None;
  if (preset_options_[2]->isChecked()) preset = Preset::All;
  const Selection selected = preset_selection(preset);
  for (int i = 0; i < kRowCount; ++i) selection_boxes_[i]->setChecked(selected[i]);
}

// Copies the controls into plain data, whether or not their row is ticked; the ticks go along in
// `selected`. It reads widgets, so it belongs on the GUI thread.
ParamSnapshot frm_qt::snapshot() const {
  ParamSnapshot s;
  for (int i = 0; i < kRowCount; ++i) s.selected[i] = selection_boxes_[i]->isChecked();
  for (int r = 0; r < kAlarmRows; ++r) {
    AlarmState& a = s.alarms[r];
    // An unknown state is passed on as none, which enable_value refuses; the unticked box alone
    // would look like a real 0.
    a.enable = enable_known_[r]
                   ? std::optional<int>(enable_value_of(enable_boxes_[r]->checkState()))
                   : std::nullopt;
    a.upper = upper_boxes_[r]->text();
    a.lower = lower_boxes_[r]->text();
  }
  for (const SettingRow& row : setting_rows()) {
    const QComboBox* editor = editors_[row.editor()];
    // The snapshot counts setting rows from 0, hence the subtraction. Text and position are both
    // kept because editor_value uses one or the other depending on the row's kind.
    s.editors[row.index - kFirstSettingRow] = {editor->currentText(), editor->currentIndex()};
  }
  return s;
}

void frm_qt::start_read() {
  // Asked again here although the button is disabled at such times, so a call from elsewhere
  // cannot start a run either.
  if (!runs_->may_start()) return;
  Selection selected{};
  for (int i = 0; i < kRowCount; ++i) selected[i] = selection_boxes_[i]->isChecked();
  // The sequence gets its own copy of the ticks as they are now; ticks changed during the read do
  // not affect it. Its view calls go to journal_view_, unlike those of start_write.
  runs_->start(std::make_shared<ReadSequence>(ViewChannel<ParamsView>(this, *journal_view_),
                                              selected, session_.cycle_options()));
}

void frm_qt::start_write() {
  if (!runs_->may_start()) return;
  // The plan is made from the snapshot before the run starts, so edits made while the write is
  // under way do not change what is sent.
  runs_->start(std::make_shared<WriteSequence>(ViewChannel<ParamsView>(this, *this),
                                               plan_writes(snapshot()), session_.cycle_options()));
}

std::shared_ptr<pq::app::Run> frm_qt::run() const { return runs_->run(); }

// Called by runs_ through the constructor's callback and once at the end of construction. It uses
// the same test as start_read and start_write, so the buttons' look and their effect agree.
void frm_qt::update_controls() {
  read_button_->setEnabled(runs_->may_start());
  write_button_->setEnabled(runs_->may_start());
}

void frm_qt::closeEvent(QCloseEvent* event) {
  // The run is stopped before the base class handles the close, since the dialog is deleted after
  // an accepted close and the run's view calls are meant for it.
  runs_->stop_now();
  QDialog::closeEvent(event);
}

void frm_qt::transfer_progress(const QString& text) {
  // The text is set before the label is shown, so the text of an earlier transfer does not flash
  // up.
  progress_label_->setText(text);
  progress_label_->show();
}

void frm_qt::transfer_over() { progress_label_->hide(); }

void frm_qt::identity_read(const QString& line) {
  identity_label_->setText(shown_identity_line(line));
}

// Puts one read result into the control its slot names. For an alarm row the field picks the
// enable box or one of the two limits; for a setting row the editor is found through its editor
// number.
void frm_qt::value_read(const ValueSlot* slot, const ControlUpdate& update) {
  using Action = ControlUpdate::Action;
  // A value the control cannot take changes nothing, not even enable_known_: an enable value of 3
  // leaves the box and its known state as they were.
  if (update.action == Action::Keep) return;
  const int r = slot->row;
  switch (slot->field) {
    case Field::Enable:
      if (update.action == Action::Clear) {
        // Nothing known: the box is cleared (a tick left from before would
        // look like a value just read) and not written until the user sets it.
        enable_known_[r] = false;
        enable_boxes_[r]->setCheckState(Qt::Unchecked);
      } else {
        // A good read makes the state known again after an earlier failure, without the user
        // touching the box.
        enable_known_[r] = true;
        enable_boxes_[r]->setCheckState(check_state(update.number));
      }
      return;
    case Field::Upper:
    case Field::Lower: {
      QLineEdit* box = slot->field == Field::Upper ? upper_boxes_[r] : lower_boxes_[r];
      // Clear empties the field. limit_value finds no number in an empty text, so the field cannot
      // be written until it is filled again.
      box->setText(update.action == Action::SetText ? update.text : QString());
      return;
    }
    case Field::Editor: {
      QComboBox* editor = editors_[setting_row(r).editor()];
      if (update.action == Action::Select) {
        editor->setCurrentIndex(update.number);
      } else if (update.action == Action::SetText) {
        // Replaces the text without selecting an entry, so the position may still point to an
        // earlier choice; for text kinds editor_value reads the text only.
        editor->setEditText(update.text);
      } else {
        // After a failed read the editor has neither position nor text, and editor_value refuses
        // both, so nothing is written from it until the user enters something.
        editor->setCurrentIndex(-1);
        if (editor->isEditable()) editor->clearEditText();
      }
      return;
    }
  }
}

}  // namespace pq::params
