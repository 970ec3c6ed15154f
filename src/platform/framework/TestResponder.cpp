/*
 * Keeps the current responder in a global pointer and links each one to the responder it replaced,
 * forming a stack. Each kind of request has its own queue of answers and its own list of records.
 * An Answer call first records the request, then takes the oldest queued answer or falls back to a
 * fixed one, so a test queues its answers before it runs the code that asks.
 */
#include "TestResponder.h"

#include "MessageBox.h"

namespace fw {
namespace {
TestResponder* g_current = nullptr;
} // namespace

TestResponder::TestResponder() : m_previous(g_current)
{
    g_current = this;
}

TestResponder::~TestResponder()
{
    // Puts back what the constructor found, so responders must be destroyed in the reverse order
    // of their construction.
    g_current = m_previous;
}

TestResponder* TestResponder::Current()
{
    return g_current;
}

void TestResponder::QueueMessageBoxAnswer(int code)
{
    m_messageAnswers.push_back(code);
}

void TestResponder::QueueSaveFileAnswer(std::optional<std::string> path)
{
    m_saveAnswers.push_back(std::move(path));
}

void TestResponder::QueueColourAnswer(std::optional<int> colour)
{
    m_colourAnswers.push_back(colour);
}

void TestResponder::QueueMenuChoice(std::optional<int> id)
{
    m_menuAnswers.push_back(id);
}

void TestResponder::QueueDialogAction(std::function<void(CDialog&)> action)
{
    m_dialogActions.push_back(std::move(action));
}

// Only the records go; answers still queued stay in place for later requests.
void TestResponder::ClearRecords()
{
    m_messages.clear();
    m_saveRequests.clear();
    m_colourRequests.clear();
    m_menus.clear();
    m_dialogs.clear();
    m_help.clear();
}

int TestResponder::AnswerMessageBox(const std::string& text, unsigned type)
{
    m_messages.push_back({text, type});
    if (m_messageAnswers.empty())
        return DefaultMessageBoxAnswer(type);
    // The queued code is returned as it stands, without a check that a box of this type has that
    // button.
    int code = m_messageAnswers.front();
    m_messageAnswers.pop_front();
    return code;
}

std::optional<std::string> TestResponder::AnswerSaveFile(const SaveFileRequest& request)
{
    m_saveRequests.push_back(request);
    if (m_saveAnswers.empty())
        return std::nullopt;
    auto answer = std::move(m_saveAnswers.front());
    m_saveAnswers.pop_front();
    return answer;
}

std::optional<int> TestResponder::AnswerColour(int initialColour)
{
    m_colourRequests.push_back(initialColour);
    if (m_colourAnswers.empty())
        return initialColour;
    auto answer = m_colourAnswers.front();
    m_colourAnswers.pop_front();
    return answer;
}

std::optional<int> TestResponder::AnswerMenu(const Menu& menu)
{
    m_menus.push_back(menu);
    if (m_menuAnswers.empty())
        return std::nullopt;
    auto answer = m_menuAnswers.front();
    m_menuAnswers.pop_front();
    return answer;
}

std::optional<std::function<void(CDialog&)>> TestResponder::TakeDialogAction(int templateId)
{
    m_dialogs.push_back(templateId);
    if (m_dialogActions.empty())
        return std::nullopt;
    // Moved out and removed before it runs, so an action that opens another dialog finds the next
    // entry at the front.
    auto action = std::move(m_dialogActions.front());
    m_dialogActions.pop_front();
    return action;
}

} // namespace fw
