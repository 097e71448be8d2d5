/*
 * Drives the sign-up screen. doCommitAction runs the static sentFields and then refusal, withdraws
 * any pending token sign-in, marks the status view busy and sends a ZMRRegisterTask through
 * sendFormTask. Its answers, and those of a ZMRLoginTask the screen may send on its own, come back
 * to the two delegate methods, which tell them apart by task type. m_unknownAccount links the two
 * tasks: it holds the name of a sign-up whose result is unknown, and a later 264 refusal for that
 * name makes signInAfterLostSignUp try the typed password instead of alerting.
 */
#include "app/screens/account/ZMRRegisterViewController.h"

#include "app/screens/shared/ZMRSending.h"
#include "app/services/ZMRAnswer.h"
#include "app/services/ZMRAuthTasks.h"
#include "app/services/ZMRContext.h"
#include "app/services/ZMRMessage.h"
#include "app/services/ZMRTaskTypes.h"
#include "framework/core/IKRUIContext.h"
#include "framework/ui/KRStatusView.h"
#include "framework/util/TextLength.h"
#include "platform/controls/AlertView.h"
#include "platform/controls/Control.h"
#include "platform/foundation/Text.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"

namespace {

// The server's "this login name exists".
constexpr long long kAccountExists = 264;

}

// Only the ends are trimmed: " li si " becomes "li si". The password passes through untouched,
// spaces included.
ZMRRegisterViewController::Fields ZMRRegisterViewController::sentFields(const Fields& typed)
{
    return {pf::trimWhitespaceAndNewlines(typed.account), typed.password, pf::trimWhitespaceAndNewlines(typed.nick)};
}

// The rules are tried in order and the first broken one wins. For example, an empty login name
// hides a short password.
std::optional<std::string> ZMRRegisterViewController::refusal(const Fields& sent)
{
    if (sent.account.empty())
        return std::string("请输入登录名");
    if (pf::utf16Length(sent.password) < 6)
        return std::string("密码最少6位");
    // The nickname screens' rule for a name that shows nothing; an empty
    // one is simply too short.
    if (!sent.nick.empty() && pf::isInvisibleText(sent.nick))
        return std::string("请输入昵称");
    // An ASCII unit counts 1 and any other unit 2. So "ab" gives 2 and is refused, two Chinese
    // characters give 4 and pass, and thirteen give 26 and are refused. An empty nickname gives 0
    // and gets this message, not the one above.
    int nick = textLength(sent.nick);
    if (nick < 4 || nick > 24)
        return std::string("昵称应在4~24个字符间");
    return std::nullopt;
}

void ZMRRegisterViewController::viewDidLoad()
{
    ZMRViewController::viewDidLoad();
    std::weak_ptr<pf::Object> weakSelf = weak_from_this();
    // The closure holds the screen weakly, so the recognizer attached to the view does not keep
    // the screen alive. Once the screen is gone, the tap does nothing.
    auto tap = std::make_shared<pf::TapGestureRecognizer>([weakSelf](pf::GestureRecognizer&) {
        if (auto self = std::dynamic_pointer_cast<ZMRRegisterViewController>(weakSelf.lock()))
            self->doCancelInputAction(nullptr);
    });
    // Touches on the fields and the button stay theirs: only a tap beside
    // them closes the keyboard.
    tap->setShouldReceiveTouch([](pf::GestureRecognizer&, const pf::Touch& touch) {
        // A touch whose view is any pf::Control is left to that control.
        return !std::dynamic_pointer_cast<pf::Control>(touch.view());
    });
    view()->addGestureRecognizer(tap);
}

// Reads the same busy mark that doCommitAction sets, so the base class sees the sending state
// without a field of its own here.
bool ZMRRegisterViewController::isSending() const { return ZMRIsSending(m_statusView.get()); }

void ZMRRegisterViewController::doCancelInputAction(const pf::ObjectRef&)
{
    // All three fields are resigned, since any of them may hold the keyboard. Missing fields are
    // skipped.
    for (const auto& field : {m_passwordField, m_nickField, m_accountField})
        if (field)
            field->resignFirstResponder();
}

bool ZMRRegisterViewController::textFieldShouldReturn(pf::TextField& field)
{
    // If the field is none of the three, or the next field is missing, focus stays where it is.
    if (&field == m_accountField.get() && m_passwordField)
        m_passwordField->becomeFirstResponder();
    else if (&field == m_passwordField.get() && m_nickField)
        m_nickField->becomeFirstResponder();
    else if (&field == m_nickField.get())
        field.resignFirstResponder();
    return true;
}

void ZMRRegisterViewController::doCommitAction(const pf::ObjectRef&)
{
    auto text = [](const std::shared_ptr<pf::TextField>& field) { return field ? field->text() : std::string(); };
    Fields sent = sentFields({text(m_accountField), text(m_passwordField), text(m_nickField)});
    if (auto message = refusal(sent)) {
        showAlert(*message);
        return;
    }
    // The account made now is the one the person chose last.
    if (auto context = std::dynamic_pointer_cast<ZMRContext>(this->context()))
        context->withdrawTokenSignIn();
    auto task = std::make_shared<ZMRRegisterTask>();
    task->setAccount(sent.account);
    task->setPassword(sent.password);
    task->setNick(sent.nick);
    // Busy is set before sending. If sendFormTask reports that nothing was sent, the mark is
    // cleared at once, since no answer will come to clear it.
    ZMRSetSending(m_statusView.get(), true);
    if (!sendFormTask(proto::IZMRRegisterTask(), task))
        ZMRSetSending(m_statusView.get(), false);
}

// There is no task-type check: success of the sign-up or of the follow-up sign-in both end the
// flow. The remembered account is dropped and the next screen opens.
void ZMRRegisterViewController::krUploadTaskDidSuccessResults(const pf::ObjectRef&, const pf::Value&, const pf::Protocol*)
{
    auto keep = weak_from_this().lock();
    m_unknownAccount.reset();
    ZMRSetSending(m_statusView.get(), false);
    openRelativeUrl(alias() + "/recommend-follow", pf::Value(), true);
}

void ZMRRegisterViewController::krUploadTaskDidFailWithError(const pf::ObjectRef& task, const pf::Error& error,
                                                             const pf::Protocol* taskType)
{
    auto keep = weak_from_this().lock();
    // Another account was chosen or made meanwhile: the person is with it now.
    if (error.code == ZMRSupersededCode) {
        ZMRSetSending(m_statusView.get(), false);
        return;
    }
    // Only the follow-up sign-in from signInAfterLostSignUp arrives with this type.
    if (taskType == proto::IZMRLoginTask()) {
        ZMRSetSending(m_statusView.get(), false);
        // Only the server's refusal shows the account is not the one the
        // lost sign-up made; without it the account may still be theirs.
        if (error.code != 0 && !ZMRIsUnanswered(error.code)) {
            showAlert(ZMRMessage(pf::Error{error.domain, kAccountExists, ""}));
            return;
        }
        // With no answer or code 0, the name may still be theirs. It is remembered again, so the
        // next 注册 retries the sign-in.
        if (auto login = std::dynamic_pointer_cast<IZMRLoginTask>(task))
            m_unknownAccount = login->account();
        showAlert(ZMRMessage(error));
        return;
    }
    auto signUp = std::dynamic_pointer_cast<IZMRRegisterTask>(task);
    // For example, a sign-up of "alice" answered with ZMRResultUnknownCode remembers "alice" and
    // still falls through to the alert below.
    if (error.code == ZMRResultUnknownCode && signUp)
        m_unknownAccount = signUp->account();
    else if (error.code == kAccountExists && signInAfterLostSignUp(task))
        return;
    ZMRSetSending(m_statusView.get(), false);
    showAlert(ZMRMessage(error));
}

bool ZMRRegisterViewController::signInAfterLostSignUp(const pf::ObjectRef& refusedTask)
{
    auto signUp = std::dynamic_pointer_cast<IZMRRegisterTask>(refusedTask);
    // Acts only when the refused sign-up's name equals the remembered one. A 264 for "bob" after
    // an unknown "alice" is a plain refusal.
    if (!signUp || !m_unknownAccount || signUp->account() != m_unknownAccount)
        return false;
    // Cleared before sending. An unanswered sign-in puts it back in the failure handler.
    m_unknownAccount.reset();
    auto login = std::make_shared<ZMRLoginTask>();
    login->setAccount(signUp->account());
    // The password is the one just typed in the refused sign-up, not the lost one's.
    login->setPassword(signUp->password());
    return sendFormTask(proto::IZMRLoginTask(), login);
}
