// Every text a person sees or hears of a window: captions, titles, items,
// headings, tips, placeholders and accessible names, each with where it is.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace pq::test {

QStringList visible_texts(QWidget* root);
// The texts holding a Chinese, Japanese or Korean character.
QStringList cjk_texts(QWidget* root);
bool has_cjk(const QString& text);

}  // namespace pq::test
