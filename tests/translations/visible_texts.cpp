/*
 * Walks a window's widget tree and gathers its texts into one flat string list, each entry giving
 * the object it came from, the kind of text and the text itself. visible_texts() tries each widget
 * against several classes in turn and hands the strings of each match to add(), which drops blank
 * ones. cjk_texts() filters that list with has_cjk(). Nothing is kept between calls, so a result
 * shows the widgets as they were at that moment.
 */
#include "translations/visible_texts.h"

#include <qcustomplot.h>

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QWidget>

namespace pq::test {

namespace {

// An unnamed QLabel somewhere under an object named "dialog" gives "dialog/QLabel".
QString where(const QObject* object) {
  QString path = object->objectName().isEmpty()
                     ? QString::fromLatin1(object->metaObject()->className())
                     : object->objectName();
  // Stops at the nearest named ancestor; with none, the object's own name or class stands alone.
  for (QObject* up = object->parent(); up; up = up->parent())
    if (!up->objectName().isEmpty()) return up->objectName() + QLatin1Char('/') + path;
  return path;
}

void add(QStringList& out, const QObject* at, const char* what, const QString& text) {
  // Trimming only decides whether the text is blank; it is listed with its spaces. The three-part
  // arg() substitutes in one pass, so a "%1" inside a text stays as it is.
  if (!text.trimmed().isEmpty())
    out << QStringLiteral("%1 %2: %3").arg(where(at), QLatin1String(what), text);
}

void add_model(QStringList& out, const QObject* at, const QAbstractItemModel* model) {
  if (!model) return;
  for (int c = 0; c < model->columnCount(); ++c)
    add(out, at, "column heading", model->headerData(c, Qt::Horizontal).toString());
  // rowCount() without a parent counts top-level rows, so the children of a tree model are not
  // visited.
  for (int r = 0; r < model->rowCount(); ++r) {
    add(out, at, "row heading", model->headerData(r, Qt::Vertical).toString());
    for (int c = 0; c < model->columnCount(); ++c) {
      const QModelIndex index = model->index(r, c);
      add(out, at, "cell", model->data(index, Qt::DisplayRole).toString());
      add(out, at, "cell tip", model->data(index, Qt::ToolTipRole).toString());
    }
  }
}

}  // namespace

bool has_cjk(const QString& text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    // Works on UTF-16 units. Characters beyond U+FFFF arrive as surrogate pairs and count without
    // being decoded, so an emoji matches too.
    if ((u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xAC00 && u <= 0xD7AF) ||
        (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFFEF) || c.isSurrogate())
      return true;
  }
  return false;
}

QStringList visible_texts(QWidget* root) {
  QStringList out;
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  // findChildren() searches all depths but leaves out the root itself. Hidden widgets are
  // included.
  widgets.prepend(root);
  for (QWidget* w : widgets) {
    add(out, w, "title", w->windowTitle());
    add(out, w, "tip", w->toolTip());
    add(out, w, "accessible name", w->accessibleName());
    add(out, w, "accessible description", w->accessibleDescription());
    add(out, w, "status tip", w->statusTip());
    add(out, w, "what's this", w->whatsThis());
    // The casts are separate tests, not a chain, so one widget can match several of them.
    if (auto* label = qobject_cast<QLabel*>(w)) add(out, w, "text", label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(w)) add(out, w, "text", button->text());
    if (auto* box = qobject_cast<QGroupBox*>(w)) add(out, w, "title", box->title());
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
      add(out, w, "placeholder", line->placeholderText());
      add(out, w, "text", line->text());
    }
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
      add(out, w, "special value", spin->specialValueText());
      if (auto* s = qobject_cast<QSpinBox*>(w)) add(out, w, "suffix", s->suffix() + s->prefix());
      if (auto* s = qobject_cast<QDoubleSpinBox*>(w))
        add(out, w, "suffix", s->suffix() + s->prefix());
    }
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
      add(out, w, "placeholder", edit->placeholderText());
      add(out, w, "text", edit->toPlainText());
    }
    if (auto* edit = qobject_cast<QTextEdit*>(w)) {
      add(out, w, "placeholder", edit->placeholderText());
      add(out, w, "text", edit->toPlainText());
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
      add(out, w, "placeholder", combo->placeholderText());
      for (int i = 0; i < combo->count(); ++i) add(out, w, "item", combo->itemText(i));
    }
    // A QTabWidget needs no branch of its own, because its QTabBar is a child widget.
    if (auto* tabs = qobject_cast<QTabBar*>(w))
      for (int i = 0; i < tabs->count(); ++i) {
        add(out, w, "tab", tabs->tabText(i));
        add(out, w, "tab tip", tabs->tabToolTip(i));
      }
    // Header views are item views on the same model, so a table's texts can be listed more than
    // once.
    if (auto* view = qobject_cast<QAbstractItemView*>(w)) add_model(out, w, view->model());
    if (auto* plot = qobject_cast<QCustomPlot*>(w)) {
      for (QCPAxisRect* rect : plot->axisRects())
        for (QCPAxis* axis : rect->axes()) add(out, w, "axis label", axis->label());
      for (int i = 0; i < plot->graphCount(); ++i)
        add(out, w, "graph name", plot->graph(i)->name());
      // Graphs are plottables as well, so their names come up again here.
      for (int i = 0; i < plot->plottableCount(); ++i)
        add(out, w, "plottable name", plot->plottable(i)->name());
      for (int i = 0; i < plot->itemCount(); ++i)
        if (auto* text = qobject_cast<QCPItemText*>(plot->item(i)))
          add(out, w, "chart text", text->text());
    }
    for (QAction* action : w->actions()) {
      add(out, action, "action", action->text());
      add(out, action, "action tip", action->toolTip());
      if (QMenu* menu = action->menu())
        for (QAction* item : menu->actions()) add(out, item, "menu item", item->text());
    }
  }
  return out;
}

QStringList cjk_texts(QWidget* root) {
  QStringList out;
  for (const QString& text : visible_texts(root))
    if (has_cjk(text)) out << text;
  return out;
}

}  // namespace pq::test
