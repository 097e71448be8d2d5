/*
 * Carries the sign-in screen's actions and the answers to its ZMRLoginTask. loginAction checks the
 * two fields, marks the screen busy, withdraws any pending token sign-in and hands the task to the
 * context with this screen as delegate and source. Both delegate callbacks filter on the task type
 * and clear the busy mark before anything else. The busy state is kept only on the status view
 * through ZMRSetSending and ZMRIsSending, so setSigningIn and isSigningIn write and read the same
 * place.
 */
#include "app/screens/account/ZMRLoginViewController.h"

#include "app/screens/shared/ZMRSending.h"
#include "app/services/ZMRAnswer.h"
#include "app/services/ZMRAuthTasks.h"
#include "app/services/ZMRContext.h"
#include "app/services/ZMRMessage.h"
#include "app/services/ZMRTaskTypes.h"
#include "framework/core/IKRUIContext.h"
#include "framework/ui/KRStatusView.h"
#include "platform/controls/AlertView.h"
#include "platform/controls/Button.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"

void ZMRLoginViewController::loginAction(const pf::ObjectRef&)
{
    // A missing field reads as the empty string and so meets the alert below. Only the account is
    // trimmed: "  alice " is sent as "alice", while a password " pw " keeps its spaces.
    std::string account = pf::trimWhitespaceAndNewlines(m_accountField ? m_accountField->text() : std::string());
    std::string password = m_passwordField ? m_passwordField->text() : std::string();
    // The account is checked first, so with both fields empty only the account alert shows.
    if (account.empty()) {
        showAlert("请输入登录名");
        return;
    }
    if (password.empty()) {
        showAlert("请输入密码");
        return;
    }
    auto context = this->context();
    // Returning here, before setSigningIn, leaves the screen idle rather than busy with no task to
    // end that state.
    if (!context)
        return;
    // The busy mark is set before the task is handed over, so any answer, even one arriving during
    // handle, finds it set and clears it.
    setSigningIn(true);
    // The account typed now is the one the person chose last.
    if (auto app = std::dynamic_pointer_cast<ZMRContext>(context))
        app->withdrawTokenSignIn();
    auto self = std::dynamic_pointer_cast<ZMRLoginViewController>(weak_from_this().lock());
    auto task = std::make_shared<ZMRLoginTask>();
    task->setAccount(account);
    task->setPassword(password);
    // Delegate and source are this screen itself, which is why the two callbacks below receive
    // this task's answers.
    task->setDelegate(self);
    task->setSource(self);
    context->handle(proto::IZMRLoginTask(), task, 0);
}

void ZMRLoginViewController::voxlyLoginAction(const pf::ObjectRef&)
{
    // The account on its way was chosen after any token this would bring.
    if (isSigningIn())
        return;
    if (auto context = std::dynamic_pointer_cast<ZMRContext>(this->context()))
        context->voxlyLogin();
}

void ZMRLoginViewController::zzLoginAction(const pf::ObjectRef&)
{
    // This is the same guard as the Voxly action: the buttons are also disabled while a password
    // sign-in is pending, and this check covers a tap that reaches the action anyway.
    if (isSigningIn())
        return;
    if (auto context = std::dynamic_pointer_cast<ZMRContext>(this->context()))
        context->zzLogin();
}

bool ZMRLoginViewController::textFieldShouldReturn(pf::TextField& field)
{
    // Return never submits. If the password field is missing, Return in the account field just
    // ends editing.
    if (m_accountField && &field == m_accountField.get() && m_passwordField)
        m_passwordField->becomeFirstResponder();
    else
        field.resignFirstResponder();
    return true;
}

void ZMRLoginViewController::setSigningIn(bool signingIn)
{
    ZMRSetSending(m_statusView.get(), signingIn);
    // A missing button is skipped. The status view is updated first, so isSigningIn already
    // reports the new state while the buttons change.
    for (const auto& button : {m_zzButton, m_voxlyButton, m_registerButton})
        if (button)
            button->setEnabled(!signingIn);
}

bool ZMRLoginViewController::isSigningIn() const
{
    return ZMRIsSending(m_statusView.get());
}

void ZMRLoginViewController::krUploadTaskDidSuccessResults(const pf::ObjectRef&, const pf::Value&,
                                                           const pf::Protocol* taskType)
{
    if (taskType != proto::IZMRLoginTask())
        return;
    auto keep = weak_from_this().lock(); // opening the start page takes this screen off the stack
    // The busy mark is cleared before leaving, while keep still holds the screen alive.
    setSigningIn(false);
    if (auto context = std::dynamic_pointer_cast<ZMRContext>(this->context()))
        context->toRootViewController(true);
}

void ZMRLoginViewController::krUploadTaskDidFailWithError(const pf::ObjectRef&, const pf::Error& error,
                                                          const pf::Protocol* taskType)
{
    if (taskType != proto::IZMRLoginTask())
        return;
    // The mark is cleared on every failure of this task type, superseded or not, so the buttons
    // come back either way.
    setSigningIn(false);
    // Another account was chosen or made meanwhile: the person is with it now.
    if (error.code != ZMRSupersededCode)
        showAlert(ZMRMessage(error));
}
