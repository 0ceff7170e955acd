#pragma once

#include <QObject>
#include <QString>

class QWidget;

// Makes the program's texts translatable: a text goes in, its translation comes
// out.
class TMultiLang : public QObject {
    Q_OBJECT
public:
    explicit TMultiLang(QObject* owner);

    QString GetForceLang() const { return forceLanguage_; }
    void SetForceLang(const QString& language) { forceLanguage_ = language; }

    // The translation of a text, or the text itself when there is none.
    QString GetText(const QString& text);

private:
    QString forceLanguage_;
};
