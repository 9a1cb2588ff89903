// The Europe screen's trade desk: buying goods into a ship in port, selling a ship's cargo,
// paying the crown to lift a boycott, moving goods between two ships in port, the receipt box,
// the trade status lines, the market row's mouse handling and the goods description. The buy
// and sell work with the screen closed too (trade routes, unloading in Europe).
#pragma once

#include "machine.h"

u16 europe_buy_goods(i16 unit, i16 goods, u16 act, u16 ask);
u16 europe_sell_goods(i16 unit, i16 goods, u16 ask);
u16 europe_offer_lift_boycott(i16 goods);
u16 europe_screen_transfer_goods_amount(i16 from, i16 to, i16 slot, u16 ask);
void europe_screen_click_market();
void europe_screen_describe_goods(i16 goods);
void europe_screen_status_trade(i16 goods, i16 price, u16 buying, i16 amount);
void europe_screen_receipt_clear();
void europe_screen_receipt_next_line();
void europe_screen_receipt_show();
i16 europe_screen_ask_amount(u16 section, i16 largest);
void europe_screen_receipt_add_line(u16 buffer, u16 label_word, i16 amount, i16 goods, i16 price);
