#pragma once

#include <QString>

namespace plat {
class View;
}

// One step of the service-opening wizard.
class PaymentInfo
{
public:
    // Step types: 3 ring-back tone agreement, 4 ring-back tone code,
    // 5 DIY agreement, 6 DIY code.
    enum WizardType { CrbtAgreement = 3, CrbtCode = 4, DiyAgreement = 5, DiyCode = 6 };
    // The step's last request: a code asked for through open_crbt, an
    // opening sent, a binding code asked for, a binding sent.
    enum ActionType { None = 0, OpenCode = 1000, Open = 1001, BindCode = 5000, Bind = 5001 };

    PaymentInfo(const QString& title, const QString& desc, int wizardType, plat::View* view, int idx)
        : title(title), desc(desc), wizardType(wizardType), view(view), idx(idx)
    {
    }

    bool isCrbt() const { return wizardType == CrbtAgreement || wizardType == CrbtCode; }
    bool isCodeStep() const { return wizardType == CrbtCode || wizardType == DiyCode; }

    QString title;
    QString desc;
    int wizardType = 0;
    plat::View* view = nullptr;
    int idx = 0;
    int actionType = None;
    bool isFirst = false;
    bool isLast = false;
    QString strCode;
    bool hasBindPhone = false;
    bool disabledCodeInput = false;
};
