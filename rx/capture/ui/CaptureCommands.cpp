#include "CaptureCommands.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProgressDialog>
#include <QScopedValueRollback>
#include <algorithm>

#include "CaptureLoad.h"
#include "CaptureLog.h"
#include "CaptureSave.h"
#include "Prompter.h"
#include "SystemErrorText.h"

const QString CaptureCommands::kSaveTitle = QStringLiteral("保存接收记录");
const QString CaptureCommands::kOpenTitle = QStringLiteral("打开接收记录");
const QString CaptureCommands::kSaveFilter = QStringLiteral("接收记录 (*.log);;所有文件 (*)");
const QString CaptureCommands::kOpenFilter = QStringLiteral("接收记录 (*.log *.txt);;所有文件 (*)");
const QString CaptureCommands::kShownOnlyQuestion = QStringLiteral("是否只保存当前显示的行？");

namespace {
constexpr int kProgressSteps = 1000;
// A dialog only for work that takes longer than a moment.
constexpr int kProgressAfterMs = 400;

// Why a line of a log was skipped, in the window's words.
QString FaultText(CaptureFault fault) {
    switch (fault) {
        case CaptureFault::None:
            break;
        case CaptureFault::Timestamp:
            return QStringLiteral("时间戳应为“(秒.微秒)”，例如 (1700000000.123456)");
        case CaptureFault::NoFrame:
            return QStringLiteral("缺少接口名或帧，一行应为“(时间戳) 接口 ID#数据”");
        case CaptureFault::MissingHash:
            return QStringLiteral("ID 与数据之间缺少“#”");
        case CaptureFault::IdLength:
            return QStringLiteral("标准帧ID必须是3位十六进制数，扩展帧ID必须是8位十六进制数");
        case CaptureFault::IdDigit:
            return QStringLiteral("帧ID中有不是十六进制数字的字符");
        case CaptureFault::StandardIdRange:
            return QStringLiteral("标准帧ID不能大于 7FF");
        case CaptureFault::ExtendedIdRange:
            return QStringLiteral("扩展帧ID不能大于 1FFFFFFF");
        case CaptureFault::DlcSuffix:
            return QStringLiteral("不支持数据后的“_长度码”");
        case CaptureFault::RemoteLength:
            return QStringLiteral("远程帧的长度必须是 0 到 8 中的一位数字");
        case CaptureFault::DataDigit:
            return QStringLiteral("数据中有不是十六进制数字的字符");
        case CaptureFault::OddDataDigits:
            return QStringLiteral("数据的十六进制数字个数是奇数（每个字节两位）");
        case CaptureFault::TooManyDataBytes:
            return QStringLiteral("数据超过 8 个字节");
        case CaptureFault::LengthField:
            return QStringLiteral("帧ID之后应为长度 [0] 到 [8]");
        case CaptureFault::RemoteWords:
            return QStringLiteral("长度之后应为数据字节或“remote request”");
        case CaptureFault::FewerDataBytes:
            return QStringLiteral("数据字节比长度说的少");
        case CaptureFault::DataByteDigits:
            return QStringLiteral("每个数据字节必须是两位十六进制数");
        case CaptureFault::TextAfterFrame:
            return QStringLiteral("帧之后还有多余的内容（一行只写一帧，数据中间不能有空格）");
        case CaptureFault::ErrorFrame:
            return QStringLiteral("错误帧，接收区不显示");
        case CaptureFault::FdFrame:
            return QStringLiteral("CAN FD 帧，本程序不支持");
        case CaptureFault::LineTooLong:
            return QStringLiteral("这一行太长，不是接收记录的一行");
    }
    return QStringLiteral("无法读取");
}

// Why a save failed, in the window's words, with the system's own after them.
QString SaveFailureText(const CaptureSave& save) {
    QString cause;
    switch (save.ErrorKind()) {
        case QFileDevice::OpenError:
        case QFileDevice::PermissionsError:
            cause = QStringLiteral(
                "无法在这个位置创建文件，请检查文件夹是否存在、是否有写入权限，或换一个位置。");
            break;
        case QFileDevice::WriteError:
        case QFileDevice::ResourceError:
            cause = QStringLiteral("写入文件时出错，请检查磁盘空间后重试，或换一个位置。");
            break;
        case QFileDevice::RenameError:
        case QFileDevice::CopyError:
        case QFileDevice::RemoveError:
            cause = QStringLiteral(
                "无法把写好的文件放到目标位置，请检查原文件是否只读或被占用，或换一个文件名。");
            break;
        default:
            cause = QStringLiteral("保存时出错，请换一个位置后重试。");
            break;
    }
    if (save.Error().isEmpty()) return cause;
    return cause + QuotedSystemText(save.Error());
}

int Fraction(uint64_t done, uint64_t total) {
    if (total == 0) return kProgressSteps;
    return static_cast<int>(static_cast<unsigned __int128>(std::min(done, total)) * kProgressSteps / total);
}
}  // namespace

CaptureCommands::CaptureCommands(Host host, QObject* parent) : QObject(parent), host_(std::move(host)) {
    pump_.setSingleShot(true);
    connect(&pump_, &QTimer::timeout, this, &CaptureCommands::Pump);
}

CaptureCommands::~CaptureCommands() {
    pump_.stop();
    // The writer's temporary file goes; the receive side takes nothing more.
    save_.reset();
    if (load_) host_.setLoading(false);
    load_.reset();
    delete progress_;
}

void CaptureCommands::ShowProgress(const QString& title, const QString& label) {
    progress_ = new QProgressDialog(label, QStringLiteral("取消"), 0, kProgressSteps, host_.window);
    progress_->setObjectName(QStringLiteral("CaptureProgress"));
    progress_->setWindowTitle(title);
    progress_->setWindowModality(Qt::WindowModal);
    progress_->setMinimumDuration(kProgressAfterMs);
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    progress_->setValue(0);
    connect(progress_, &QProgressDialog::canceled, this, [this] {
        if (save_) save_->Cancel();
        if (load_) load_->Cancel();
    });
}

void CaptureCommands::EndProgress() {
    if (progress_ == nullptr) return;
    progress_->disconnect(this);
    // The dialog shows itself once its minimum duration has passed, by a timer of its own that
    // hiding does not stop: a box shown right after a quick open or save runs the event loop, and
    // the finished dialog would come up over it and block its buttons. reset() stops that timer.
    progress_->reset();
    progress_->hide();
    progress_->deleteLater();
    progress_ = nullptr;
}

void CaptureCommands::SaveRxLogClick() {
    if (Busy()) return;
    // Hidden lines are still in the trace: the user says whether the log takes them. Closing the
    // question saves nothing.
    auto [filter, shownLines] =
        host_.shown ? host_.shown() : std::pair<std::shared_ptr<const DisplayFilter>, uint64_t>{};
    if (filter) {
        const Prompter::Answer answer = host_.prompter.YesNo(kSaveTitle, kShownOnlyQuestion);
        if (answer == Prompter::Answer::Cancel) return;
        if (answer == Prompter::Answer::No) filter.reset();
    }
    QString name = host_.prompter.SaveFileName(kSaveTitle, kSaveFilter);
    if (name.isEmpty()) return;
    if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".log");
    if (QFileInfo::exists(name) &&
        !host_.prompter.Question(kSaveTitle, name + QStringLiteral(" 已存在。\n要替换它吗？")))
        return;
    const bool shownOnly = filter != nullptr;
    save_ = std::make_unique<CaptureSave>(host_.trace, name, host_.iface(), std::move(filter));
    ShowProgress(kSaveTitle, QStringLiteral("正在保存 %1 行…").arg(shownOnly ? shownLines : save_->Total()));
    pump_.start(0);
}

void CaptureCommands::OpenRxLogClick() {
    if (Busy()) return;
    const QString name = host_.prompter.OpenFileName(kOpenTitle, kOpenFilter);
    if (name.isEmpty()) return;
    // The reader wakes the pump through the event loop; it touches nothing else of this object.
    load_ = std::make_unique<CaptureLoad>(
        name, [this] { QMetaObject::invokeMethod(this, &CaptureCommands::Pump, Qt::QueuedConnection); });
    opened_ = 0;
    host_.setLoading(true);
    ShowProgress(kOpenTitle, QStringLiteral("正在打开 %1…").arg(QFileInfo(name).fileName()));
}

void CaptureCommands::Pump() {
    // The progress dialog's setValue runs the event loop (the dialog is modal), and so does a box
    // shown while frames are fed: a wake that arrives meanwhile is taken up after this turn, never
    // inside it, where it could end the save or open under the outer turn's feet.
    if (pumping_) {
        wokenWhilePumping_ = true;
        return;
    }
    const QScopedValueRollback<bool> pumping(pumping_, true);
    wokenWhilePumping_ = false;
    // The dialog's cancel button, its close button and Escape all end up here.
    if (progress_ != nullptr && progress_->wasCanceled()) {
        if (save_) save_->Cancel();
        if (load_) load_->Cancel();
    }
    Next next = Next::Wake;
    if (save_) next = std::min(next, PumpSave());
    if (load_) next = std::min(next, PumpLoad());
    if (wokenWhilePumping_ && next == Next::Wake) next = Next::Now;
    if (!Busy() || next == Next::Wake)
        pump_.stop();
    else
        pump_.start(next == Next::Now ? 0 : kCatchUpMs);
}

CaptureCommands::Next CaptureCommands::PumpSave() {
    QElapsedTimer slice;
    slice.start();
    // Steps until the writer's queue is full or the slice is used up; the writer works meanwhile.
    uint64_t before;
    do {
        before = save_->Handed();
        save_->Step(CaptureSave::kBlockRecords);
    } while (save_->Handed() != before && slice.elapsed() < kSliceMs);
    const bool waiting = save_->Handed() == before;
    if (progress_ != nullptr) progress_->setValue(Fraction(save_->Handed(), save_->Total()));
    if (save_->Done()) {
        FinishSave();
        return Next::Wake;
    }
    // A full queue, or every record handed and the file not yet complete: the writer needs time.
    return waiting ? Next::CatchUp : Next::Now;
}

void CaptureCommands::FinishSave() {
    std::unique_ptr<CaptureSave> save = std::move(save_);
    EndProgress();
    if (save->Cancelled()) return;
    if (!save->Succeeded()) {
        host_.prompter.ErrorReport(QStringLiteral("保存接收记录失败"), SaveFailureText(*save));
        return;
    }
    if (save->Missing() > 0) {
        host_.prompter.Message(QStringLiteral("警告"),
                               QStringLiteral("有 %1 行已无法读取，未写入接收记录。").arg(save->Missing()),
                               Prompter::Icon::Information);
    }
}

CaptureCommands::Next CaptureCommands::PumpLoad() {
    QElapsedTimer slice;
    slice.start();
    Next next = Next::Wake;  // no batch ready: the reader wakes the pump when it has one
    for (;;) {
        if (slice.elapsed() >= kSliceMs) {
            next = Next::Now;
            break;
        }
        // A log waits for the trace's scratch file to keep up; it never makes the trace drop lines.
        if (host_.backlogged()) {
            next = Next::CatchUp;
            break;
        }
        if (!load_->Take(batch_)) break;
        opened_ += batch_.size();
        host_.deliver(batch_);
    }
    if (progress_ != nullptr) progress_->setValue(Fraction(load_->BytesRead(), load_->FileSize()));
    if (load_->Finished()) {
        FinishLoad();
        return Next::Wake;
    }
    return next;
}

void CaptureCommands::FinishLoad() {
    std::unique_ptr<CaptureLoad> load = std::move(load_);
    host_.setLoading(false);
    const bool cancelled = progress_ != nullptr && progress_->wasCanceled();
    EndProgress();
    // What arrived is said also when the open was cancelled or failed part way: it stays.
    emit LogOpened(opened_);
    if (load->Error() != 0) {
        // A log that failed part way keeps what it gave before the failure.
        host_.prompter.ErrorReport(QStringLiteral("打开接收记录失败"), SystemErrorText(load->Error()));
        return;
    }
    if (cancelled || load->SkippedLines() == 0) return;
    QStringList numbers;
    QStringList lines;
    bool mendable = false;  // a line a text editor can put right (not an error or CAN FD frame)
    for (const CaptureLogProblem& p : load->FirstProblems()) {
        numbers << QString::number(p.line);
        lines << QStringLiteral("第 %1 行：%2").arg(p.line).arg(FaultText(p.fault));
        mendable = mendable || (p.fault != CaptureFault::ErrorFrame && p.fault != CaptureFault::FdFrame);
    }
    if (load->SkippedLines() > uint64_t(load->FirstProblems().size())) numbers << QStringLiteral("…");
    if (mendable) lines << QStringLiteral("可用文本编辑器改正这些行，再重新打开接收记录。");
    host_.prompter.Message(QStringLiteral("警告"),
                           QStringLiteral("接收记录中有 %1 行无法读取，已跳过：第 %2 行。")
                               .arg(load->SkippedLines())
                               .arg(numbers.join(QStringLiteral("、"))),
                           Prompter::Icon::Information, lines.join(QLatin1Char('\n')));
}
