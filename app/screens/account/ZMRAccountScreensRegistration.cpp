/*
 * Declares each account screen class to pf::ClassBuilder under a string name equal to its C++ type
 * name, with ZMRViewController as its superclass. In each chain, .property pairs a string key with
 * a member getter and setter, and .action pairs a string key with a member function that takes the
 * sender. commit() closes the chain. The strings are what gets registered, so renaming a member
 * does not change its key: the string has to be edited in step.
 */
#include "app/screens/account/ZMRAccountScreensRegistration.h"
#include "app/screens/account/ZMRBrowserViewController.h"
#include "app/screens/account/ZMRInviteViewController.h"
#include "app/screens/account/ZMRLoginViewController.h"
#include "app/screens/account/ZMRMenuViewController.h"
#include "app/screens/account/ZMRMessageViewController.h"
#include "app/screens/account/ZMRMoreViewController.h"
#include "app/screens/account/ZMRMyViewController.h"
#include "app/screens/account/ZMRNickViewController.h"
#include "app/screens/account/ZMRRegisterViewController.h"
#include "framework/ui/KRImageView.h"
#include "framework/ui/KRStatusView.h"
#include "platform/controls/Button.h"
#include "platform/controls/Label.h"
#include "platform/controls/NavigationItem.h"
#include "platform/foundation/ClassBuilder.h"

// Registers nine classes, one builder chain each, one after another. No chain reads anything
// another chain built.
void registerAccountScreens()
{
    // The sign-in screen exposes its two text fields, its status view and the three buttons that
    // setSigningIn disables. Its three actions map to loginAction and to the two token sign-ins.
    pf::ClassBuilder<ZMRLoginViewController>("ZMRLoginViewController")
        .superclass<ZMRViewController>()
        .property("accountField", &ZMRLoginViewController::accountField, &ZMRLoginViewController::setAccountField)
        .property("passwordField", &ZMRLoginViewController::passwordField, &ZMRLoginViewController::setPasswordField)
        .property("statusView", &ZMRLoginViewController::statusView, &ZMRLoginViewController::setStatusView)
        .property("zzButton", &ZMRLoginViewController::zzButton, &ZMRLoginViewController::setZzButton)
        .property("voxlyButton", &ZMRLoginViewController::voxlyButton, &ZMRLoginViewController::setVoxlyButton)
        .property("registerButton", &ZMRLoginViewController::registerButton, &ZMRLoginViewController::setRegisterButton)
        .action("loginAction", &ZMRLoginViewController::loginAction)
        .action("voxlyLoginAction", &ZMRLoginViewController::voxlyLoginAction)
        .action("zzLoginAction", &ZMRLoginViewController::zzLoginAction)
        .commit();
    // doCancelInputAction is registered as an action here and is also called by the screen's own
    // tap recognizer, so either route closes the keyboard.
    pf::ClassBuilder<ZMRRegisterViewController>("ZMRRegisterViewController")
        .superclass<ZMRViewController>()
        .property("accountField", &ZMRRegisterViewController::accountField, &ZMRRegisterViewController::setAccountField)
        .property("passwordField", &ZMRRegisterViewController::passwordField, &ZMRRegisterViewController::setPasswordField)
        .property("nickField", &ZMRRegisterViewController::nickField, &ZMRRegisterViewController::setNickField)
        .property("statusView", &ZMRRegisterViewController::statusView, &ZMRRegisterViewController::setStatusView)
        .action("doCommitAction", &ZMRRegisterViewController::doCommitAction)
        .action("doCancelInputAction", &ZMRRegisterViewController::doCancelInputAction)
        .commit();
    // The menu screen exposes only an image view and a logout action.
    pf::ClassBuilder<ZMRMenuViewController>("ZMRMenuViewController")
        .superclass<ZMRViewController>()
        .property("imageView", &ZMRMenuViewController::imageView, &ZMRMenuViewController::setImageView)
        .action("logoutAction", &ZMRMenuViewController::logoutAction)
        .commit();
    // The profile screen uses the key nickTextField, not the nickField key of the nickname and
    // sign-up screens, so each interface file must use its own class's spelling.
    pf::ClassBuilder<ZMRMyViewController>("ZMRMyViewController")
        .superclass<ZMRViewController>()
        .property("imageView", &ZMRMyViewController::imageView, &ZMRMyViewController::setImageView)
        .property("nickTextField", &ZMRMyViewController::nickTextField, &ZMRMyViewController::setNickTextField)
        .property("statusView", &ZMRMyViewController::statusView, &ZMRMyViewController::setStatusView)
        .action("doLogoAction", &ZMRMyViewController::doLogoAction)
        .action("doSaveAction", &ZMRMyViewController::doSaveAction)
        .commit();
    // The nickname screen uses the same statusView and nickField keys as the sign-up screen, bound
    // to this class's own setters.
    pf::ClassBuilder<ZMRNickViewController>("ZMRNickViewController")
        .superclass<ZMRViewController>()
        .property("statusView", &ZMRNickViewController::statusView, &ZMRNickViewController::setStatusView)
        .property("nickField", &ZMRNickViewController::nickField, &ZMRNickViewController::setNickField)
        .action("doSubmitAction", &ZMRNickViewController::doSubmitAction)
        .action("doLogoutAction", &ZMRNickViewController::doLogoutAction)
        .commit();
    // The invite, more and message screens declare only their name and superclass here, with no
    // property or action keys.
    pf::ClassBuilder<ZMRInviteViewController>("ZMRInviteViewController").superclass<ZMRViewController>().commit();
    pf::ClassBuilder<ZMRMoreViewController>("ZMRMoreViewController").superclass<ZMRViewController>().commit();
    pf::ClassBuilder<ZMRMessageViewController>("ZMRMessageViewController").superclass<ZMRViewController>().commit();
    // The browser screen declares three property keys and no actions.
    pf::ClassBuilder<ZMRBrowserViewController>("ZMRBrowserViewController")
        .superclass<ZMRViewController>()
        .property("webView", &ZMRBrowserViewController::webView, &ZMRBrowserViewController::setWebView)
        .property("toolItem", &ZMRBrowserViewController::toolItem, &ZMRBrowserViewController::setToolItem)
        .property("refusedLabel", &ZMRBrowserViewController::refusedLabel, &ZMRBrowserViewController::setRefusedLabel)
        .commit();
}
