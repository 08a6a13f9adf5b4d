#pragma once
// The three ways the transmit page editor is opened from the main window: a click on the
// new-page tab (add mode, "添加新页面"), a double click on a data-group page's tab (edit mode,
// "修改 [" + caption + "] 页面"), and an entry of the "发送设置" menu. One editor at a time: it is
// created hidden at start, opened with open() centred on the main window, and created again
// after it closed.
//
// Threads: user-interface thread only.

#include <QObject>
#include <QPointer>

class ConfigDatabase;
class Prompter;
class TEditTxForm;
class TxArea;

class TxPageOpeners : public QObject {
    Q_OBJECT
public:
    // mainWindow is the dialog's parent and the window it is centred on.
    TxPageOpeners(TxArea& area, ConfigDatabase* db, Prompter& prompter, QWidget* mainWindow);
    // The editor goes with the area it changes.
    ~TxPageOpeners() override;

    // The tab-bar handlers, given the clicked tab (the tab bar reports a click before the active
    // tab changes). The dialog is opened through a queued call, after the click is finished.
    void cxPageControl1Click(int tab);
    void cxPageControl1DblClick(int tab);
    // A "发送设置" entry carrying number t: tab t + 1 becomes active, then "新建" opens as a click,
    // a page's entry as a double click.
    void N21ChildClick(int number);

    // The editor (hidden or on screen); null after it closed until it is needed again.
    TEditTxForm* EditTxForm() const;

private:
    TEditTxForm& Form();
    void Open(int tab, bool addMode);

    TxArea& area_;
    ConfigDatabase* db_;
    Prompter& prompter_;
    QWidget* mainWindow_;
    QPointer<TEditTxForm> editTxForm_;
};
