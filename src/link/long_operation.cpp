/*
 * Guards AppState's one long-operation slot and its CommBusy flag: OperationGuard claims
 * RunningOperation only when Free, calling OperationChanged on claim and on release, while
 * CommBusyHold clears CommBusy only when it set the flag itself.
 */
#include "long_operation.h"

#include "app_state.h"

bool OperationGuard::Free(const AppState &state)
{
    return state.RunningOperation == Operation::None && !state.LinkSettling;
}

OperationGuard::OperationGuard(AppState &state, Operation op)
    : state_(state), taken_(op != Operation::None && Free(state))
{
    if (!taken_)
        return;
    state_.RunningOperation = op;
    if (state_.OperationChanged)
        state_.OperationChanged();
}

OperationGuard::~OperationGuard()
{
    if (!taken_)
        return;
    state_.RunningOperation = Operation::None;
    if (state_.OperationChanged)
        state_.OperationChanged();
}

CommBusyHold::CommBusyHold(AppState &state, bool take) : state_(state)
{
    if (take)
        this->take();
}

void CommBusyHold::take()
{
    // A flag that someone else had already set is not taken over, so set_ stays false and
    // release() will leave it set.
    if (set_ || !state_.CommBusy) {
        state_.CommBusy = true;
        set_ = true;
    }
}

void CommBusyHold::release()
{
    if (!set_)
        return;
    set_ = false;
    state_.CommBusy = false;
}
