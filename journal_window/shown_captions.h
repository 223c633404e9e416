// Texts other folders make that the journal window shows: the run kinds'
// captions, a run's clean-end state, the live panel's labels and the
// journal's value headings. They are made in Chinese there (the journal and
// its exports keep them so); the window shows them in the program's language.
#pragma once

#include <QString>

namespace pq::journal_window {

// `text` in the program's language when it is one of the texts above, as it
// is otherwise (a newer program's kind, a text already translated).
QString shown_caption(const QString& text);

}  // namespace pq::journal_window
