// The language of the program's texts, chosen in the main window's control
// column: the system's, Chinese or English. Kept in the settings file; a
// window's texts are made in one language, so the choice applies from the
// next start, which the note under the box says.
#pragma once

#include <QWidget>

class QComboBox;
class QLabel;

namespace pq::app {

class Session;

class LanguageChoice : public QWidget {
  Q_OBJECT

 public:
  LanguageChoice(Session& session, QWidget* parent = nullptr);

 private:
  void on_chosen();

  Session& session_;
  QComboBox* box_ = nullptr;
  QLabel* note_ = nullptr;
  QString running_;  // the language of this start's texts, "zh" or "en"
};

}  // namespace pq::app
