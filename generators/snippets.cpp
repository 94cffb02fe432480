/*
 * Supplies ready-made pieces of HTML and JavaScript, each with the name, caption and height of the
 * button that inserts it. scriptSnippets() builds the table once and hands out the same vector on
 * each call; a caller picks an entry by its index, and snippetText() turns that entry's lines into
 * one text. The order of the table is therefore what links a button to its script.
 */
#include "snippets.h"

namespace generators {

const std::vector<ScriptSnippet> &scriptSnippets()
{
    // The tops rise in steps of 480 twips, from 600 to 3000, so a taller button must stay below
    // 480 to keep clear of the next. Script bodies stand between an HTML comment's marks, which
    // hides them from a browser without scripting; the slashes before the closing mark make that
    // line a comment for the script as well. getMonth counts from 0, so January needs the + 1 to
    // show as 1. Delays are in milliseconds. The clock has no loop of its own: each page load
    // writes the time and sets a reload 1000 ms later.
    static const std::vector<ScriptSnippet> snippets = {
        {QStringLiteral("Command4"),
         QStringLiteral("時計を表示させる"),
         600,
         {
             QStringLiteral("<SCRIPT type=\"text/javascript\">"),
             QStringLiteral("<!--"),
             QStringLiteral("function today() {"),
             QStringLiteral("window.setTimeout(\"window.location.reload()\",1000);"),
             QStringLiteral("days = new Date( );"),
             // getYear gives years since 1900 in current browsers.
             QStringLiteral("var year = days.getFullYear( );"),
             QStringLiteral("var mon = days.getMonth( )+1;"),
             QStringLiteral("var day = days.getDate( );"),
             QStringLiteral("var hour = days.getHours( );"),
             QStringLiteral("var min = days.getMinutes( );"),
             QStringLiteral("var sec = days.getSeconds( );"),
             QStringLiteral("var timer = year + \"/\" +mon+ \"/\" +day+ \" \" +hour+ \":\" +min+ \":\" +sec ;"),
             QStringLiteral("window.document.write(timer);"),
             QStringLiteral("}"),
             QStringLiteral("//-->"),
             QStringLiteral("today();"),
             QStringLiteral("</SCRIPT>"),
         }},
        {QStringLiteral("Command5"),
         QStringLiteral("一定時間後に処理"),
         1080,
         {
             QStringLiteral("<SCRIPT type=\"text/javascript\">"),
             QStringLiteral("<!--"),
             QStringLiteral("function Event( ) {"),
             QStringLiteral("//ここに一定時間後にすることを記述"),
             QStringLiteral("clearTimeout(timer1);"),
             QStringLiteral("}"),
             QStringLiteral("//-->"),
             QStringLiteral("</SCRIPT>"),
             QStringLiteral("<BODY onLoad=\"timer1=setTimeout('Event( )',3000)\">"),
         }},
        {QStringLiteral("Command6"),
         QStringLiteral("最終更新日を自動的に挿入"),
         1560,
         {
             QStringLiteral("<SCRIPT type=\"text/javascript\">"),
             QStringLiteral("<!--"),
             QStringLiteral("days = new Date( );"),
             QStringLiteral("year = days.getFullYear( );"),
             QStringLiteral("mon = days.getMonth( );"),
             QStringLiteral("day = days.getDate( );"),
             QStringLiteral("laDate = new Date(document.lastModified);"),
             QStringLiteral("laY=laDate.getFullYear( );"),
             QStringLiteral("laM=laDate.getMonth( )+1;"),
             QStringLiteral("laD=laDate.getDate( );"),
             QStringLiteral("document.write(\"最終更新日は\",laY,\"年\",laM,\"月\",laD,\"日です<BR>\");"),
             QStringLiteral("//-->"),
             QStringLiteral("</SCRIPT>"),
         }},
        {QStringLiteral("Command7"),
         QStringLiteral("ブラウザを判別"),
         2040,
         {
             QStringLiteral("<SCRIPT type=\"text/javascript\">"),
             QStringLiteral("<!--"),
             QStringLiteral("name = navigator.appName;"),
             QStringLiteral("ver = navigator.appVersion"),
             QStringLiteral("document.write(name,ver)"),
             QStringLiteral("//-->"),
             QStringLiteral("</SCRIPT>"),
         }},
        {QStringLiteral("Command8"),
         QStringLiteral("ダイアログを開く"),
         2520,
         {
             QStringLiteral("<input type=\"button\" value=\"ボタンの文字\"Onclick=alert(\"入れたい文字\")>"),
         }},
        {QStringLiteral("Command9"),
         QStringLiteral("ボタンでリンクを作成"),
         3000,
         {
             QStringLiteral("<SCRIPT type=\"text/javascript\">"),
             QStringLiteral("<!--"),
             QStringLiteral("function move(){"),
             QStringLiteral("window.location=\"リンク先のＵＲＬ\" }"),
             QStringLiteral("//-->"),
             QStringLiteral("</SCRIPT>"),
             QStringLiteral("<INPUT TYPE=\"button\" onClick=move()>"),
         }},
    };
    return snippets;
}

QString snippetText(const ScriptSnippet &snippet)
{
    // CR LF goes between lines only: the single line of Command8 comes out without one, the seven
    // lines of Command7 with six. An empty list would give an empty string.
    return snippet.lines.join(QStringLiteral("\r\n"));
}

} // namespace generators
