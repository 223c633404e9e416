/*
 * Lets the user pick the language and stores the pick at once through the session, leaving texts
 * already made as they are. The constructor notes the installed language's code; each later pick
 * is resolved by choose_language and compared with it to show or hide the note.
 */
#include "app/language_choice.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

#include "session/session.h"
#include "session/settings_workbook.h"
#include "translations/language.h"
#include "widgets/control_names.h"

namespace pq::app {

LanguageChoice::LanguageChoice(Session& session, QWidget* parent)
    : QWidget(parent),
      session_(session),
      running_(i18n::language_code(i18n::installed_language())) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(
      named(new QLabel(tr("语言："), this), QStringLiteral("lblLanguage"), tr("语言")));
  box_ = named(new QComboBox(this), QStringLiteral("cboLanguage"), tr("语言"));
  box_->addItem(tr("跟随系统"), QString());
  box_->addItem(tr("中文"), QStringLiteral("zh"));
  box_->addItem(QStringLiteral("English"), QStringLiteral("en"));
  // A setting that does not parse selects index 0, the system's language.
  const auto kept = i18n::parse_language(session_.window_setting(kRowLanguage));
  box_->setCurrentIndex(kept ? box_->findData(i18n::language_code(*kept)) : 0);
  column->addWidget(box_);
  note_ = named(new QLabel(tr("下次启动时生效"), this), QStringLiteral("lblLanguageNote"),
                tr("下次启动时生效"));
  note_->setWordWrap(true);
  note_->setVisible(false);
  column->addWidget(note_);
  // Connected after the kept entry is selected, so building the box neither writes the setting nor
  // shows the note.
  connect(box_, &QComboBox::currentIndexChanged, this, &LanguageChoice::on_chosen);
}

void LanguageChoice::on_chosen() {
  const QString code = box_->currentData().toString();
  session_.keep_window_setting(kRowLanguage, code);
  // With zh running, picking English gives en and shows the note; going back to Chinese hides it.
  const QString next =
      i18n::language_code(i18n::choose_language(std::nullopt, i18n::parse_language(code)));
  note_->setVisible(next != running_);
}

}  // namespace pq::app
