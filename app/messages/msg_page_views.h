// The three content views of the messages page: all conversations (grouped by number or by
// day), one conversation, and the drafts.
#pragma once

#include "app/messages/message_list_model.h"
#include "app/messages/msg_content_view.h"

class CMsgPageTotalConfView : public CMsgContentView {
  public:
    CMsgPageTotalConfView();
    // 1 group by number, 0 group by day.
    int groupByNumber = 1;

  protected:
    void CopyMessages() override;
    bool WriteViewData() override;
};

class CMsgPageConfView : public CMsgContentView {
  public:
    CMsgPageConfView();
    // Shows the conversation of this summary.
    void SetSummary(const typCONFERINFO& value);
    typCONFERINFO GetSummary() const { return summary; }

  protected:
    void CopyMessages() override;
    bool WriteViewData() override;
    void ClearMessages() override;

  private:
    typCONFERINFO summary;
};

class CMsgPageDraftView : public CMsgContentView {
  public:
    CMsgPageDraftView();

  protected:
    void CopyMessages() override;
    bool WriteViewData() override;
};
